#include "TarvikUI/Composer/ComposerView.hpp"

#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
using TarvikUI::ComposerAttachment;
using TarvikUI::ComposerUsage;
using TarvikUI::ComposerView;

namespace composer_tests {

TarvikSkill skillNamed(std::string command, std::string name = {})
{
    return {tarvik::Uuid::random(), name.empty() ? "Skill " + command : std::move(name), std::move(command),
            "What it is.", "Do it.", "sparkles", TarvikSkill::Source{}};
}

TarvikMentionItem project(std::string title)
{
    return {tarvik::Uuid::random(), TarvikMentionItem::Kind::project, std::move(title), "App", "folder", std::nullopt,
            std::nullopt};
}

// An owner of one composer: its bindings, its values and what the composer told it.
struct Owner {
    Tracked<std::string> text;
    Tracked<std::vector<ComposerAttachment>> attachments;
    Tracked<std::optional<TarvikTool>> tool;
    Tracked<TarvikMode> mode{TarvikMode::plan};
    Tracked<int> focusNonce;
    Tracked<int> collapseNonce;
    Tracked<int> mentionNonce;
    Tracked<std::optional<TarvikMentionItem>> pending;
    Tracked<std::optional<std::string>> status;
    Tracked<std::optional<double>> progress;
    Tracked<ComposerUsage> usage;
    Tracked<std::optional<TarvikTool>> locked;
    std::vector<TarvikMentionItem> mentions{project("Alpha"), project("Beta")};
    std::vector<TarvikSkill> skills{skillNamed("plan"), skillNamed("pre-mortem"), skillNamed("polish")};
    bool withTool = true;
    bool withNonces = true;
    std::vector<std::string> events;
    std::vector<std::vector<TarvikSkill>> sentSkills;

    ComposerView view()
    {
        Owner* self = this;
        return ComposerView{
            .text = Binding<std::string>(text),
            .attachments = Binding<std::vector<ComposerAttachment>>(attachments),
            .projectName = std::nullopt,
            .platform = TarvikPlatform::ios,
            .onPlatform = [self](TarvikPlatform chosen) { self->events.push_back("platform:" + std::string(tarvik::rawName(chosen))); },
            .lockedByTool = locked.get(),
            .runtime = {},
            .status = status.get(),
            .progress = progress.get(),
            .debugMorph = std::nullopt,
            .focusNonce = withNonces ? std::optional(Binding<int>(focusNonce)) : std::nullopt,
            .collapseNonce = withNonces ? std::optional(Binding<int>(collapseNonce)) : std::nullopt,
            .placeholderKey = "composer.input.placeholder",
            .usage = usage.get(),
            .mentionItems = mentions,
            .mentionInsertNonce = withNonces ? std::optional(Binding<int>(mentionNonce)) : std::nullopt,
            .pendingMentionInsert =
                withNonces ? std::optional(Binding<std::optional<TarvikMentionItem>>(pending)) : std::nullopt,
            .skills = skills,
            .tool = withTool ? std::optional(Binding<std::optional<TarvikTool>>(tool)) : std::nullopt,
            .mode = Binding<TarvikMode>(mode),
            .hasProject = false,
            .onSend =
                [self](const std::string& message, const std::vector<TarvikSkill>& applied) {
                    self->events.push_back("send:" + message);
                    self->sentSkills.push_back(applied);
                },
            .onStop = [self] { self->events.push_back("stop"); },
            .onAddAttachment = [self] { self->events.push_back("attach"); },
            .onSpeechTranscript = [self](const std::string& merged) { self->events.push_back("transcript:" + merged); },
            .onSpeechEnded = [self] { self->events.push_back("ended"); },
        };
    }
};

struct OwnerPage {
    Owner* owner;
    View body() const { return VStack({Spacer(), View(owner->view())}); }
};

struct Composer {
    explicit Composer(Owner& owner, ColorScheme scheme = ColorScheme::light)
        : owner(owner), host(View(OwnerPage{&owner}), {390, 640}, EnvironmentValues().with<ColorSchemeKey>(scheme))
    {}
    void setText(std::string next)
    {
        owner.text = std::move(next);
        host.frame();
    }
    Element button(ComposerView::RightIdentity identity)
    {
        return host.find(label(TarvikUI::ComposerRightButton::accessibilityLabel(identity)));
    }
    bool focused() { return host.focused() != nullptr; }

    Owner& owner;
    TestHost host;
};

TEST(ComposerRules, TheRightButtonShowsOneFaceByPriority)
{
    using Identity = ComposerView::RightIdentity;
    struct Case {
        bool status;
        bool armed;
        std::string text;
        Identity face;
    };
    const Case cases[] = {
        {true, false, "", Identity::stop},   {true, true, "hi", Identity::stop},
        {false, true, "hi", Identity::keyboard}, {false, false, " \n\t", Identity::dictate},
        {false, false, " x ", Identity::send},  {false, false, "", Identity::dictate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComposerView::rightIdentity(c.status, c.armed, c.text), c.face) << c.text;
}

TEST(ComposerRules, TextTriggersRewriteTheEndOfTheText)
{
    const TarvikMentionItem alpha = project("Alpha");
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    const Case cases[] = {
        {"mention on empty text", ComposerView::withMentionBegun(""), "@"},
        {"mention after a word", ComposerView::withMentionBegun("hi"), "hi @"},
        {"mention after a line break", ComposerView::withMentionBegun("hi\n"), "hi\n@"},
        {"mention while one is typed", ComposerView::withMentionBegun("x @ab"), "x @ab"},
        {"choose while typing", ComposerView::withMention("hello @pro", alpha), "hello @\"Alpha\" "},
        {"choose with none typed", ComposerView::withMention("hello", alpha), "hello @\"Alpha\" "},
        {"tag appended", ComposerView::withPlugin("pay with", {TarvikConnectorKind::stripe, false}),
         "pay with#stripe "},
        {"tag replaces the typed one", ComposerView::withPlugin("pay #st", {TarvikConnectorKind::stripe, true}),
         "pay #stripe "},
        {"skill taken out and spaces trimmed", ComposerView::withSkillTaken("  fix it /p"), "fix it"},
        {"line breaks at the ends stay", ComposerView::withSkillTaken("\nfix it \t"), "\nfix it"},
        {"message with skills", ComposerView::message({skillNamed("plan"), skillNamed("review")}, "fix it"),
         "/plan /review fix it"},
        {"message without skills", ComposerView::message({}, "hello"), "hello"},
        {"dictation onto an anchor", ComposerView::merged("note", "hello"), "note hello"},
        {"dictation onto nothing", ComposerView::merged("", "hello"), "hello"},
        {"dictation emptied", ComposerView::merged("note", ""), "note"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ComposerRules, TagsOfferTheCapabilityConnectorsConnectedFirst)
{
    const auto none = [](TarvikConnectorKind) { return false; };
    const auto kinds = [](const std::optional<std::vector<TarvikPluginRef>>& refs) {
        std::vector<TarvikConnectorKind> out;
        for (const auto& ref : refs.value_or(std::vector<TarvikPluginRef>{}))
            out.push_back(ref.kind);
        return out;
    };
    EXPECT_EQ(ComposerView::pluginFiltered("see @al #gi", none), std::optional<std::vector<TarvikPluginRef>>{})
        << "an empty list still shows the picker";
    EXPECT_FALSE(ComposerView::pluginFiltered("@x#y", none)) << "a mention wins";
    EXPECT_FALSE(ComposerView::pluginFiltered("no tag", none));
    const auto unconnected = kinds(ComposerView::pluginFiltered("#", none));
    EXPECT_EQ(unconnected, (std::vector{TarvikConnectorKind::gmail, TarvikConnectorKind::outlook,
                                        TarvikConnectorKind::resend, TarvikConnectorKind::stripe,
                                        TarvikConnectorKind::supabase}))
        << "by title";
    EXPECT_EQ(kinds(ComposerView::pluginFiltered("#st", none)), (std::vector{TarvikConnectorKind::stripe}));
    const auto stripeConnected = [](TarvikConnectorKind kind) { return kind == TarvikConnectorKind::supabase; };
    EXPECT_EQ(kinds(ComposerView::pluginFiltered("#s", stripeConnected)).front(), TarvikConnectorKind::supabase);

    const std::vector<TarvikSkill> skills{skillNamed("plan"), skillNamed("pre-mortem"), skillNamed("polish")};
    EXPECT_EQ(ComposerView::skillHint("do /plan", false, skills)->command, "plan");
    EXPECT_FALSE(ComposerView::skillHint("do /plan", true, skills)) << "tags win over skills";
    EXPECT_EQ(ComposerView::skillFiltered("fix it /p", false, skills)->size(), 3u);
    EXPECT_FALSE(ComposerView::skillFiltered("fix it /plan", false, skills)) << "a hint and the picker never together";
    for (const char* text : {"a/b", "see:/x", "//x"})
        EXPECT_FALSE(ComposerView::skillFiltered(text, false, skills)) << text;
}

TEST(ComposerView, SendTrimsComposesAndLeavesTheTextToItsOwner)
{
    Owner owner;
    Composer composer(owner);
    EXPECT_TRUE(composer.button(ComposerView::RightIdentity::dictate).exists());
    composer.setText("  hello \n");
    composer.button(ComposerView::RightIdentity::send).tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ended", "send:hello"}));
    EXPECT_TRUE(owner.sentSkills.back().empty());
    EXPECT_EQ(owner.text.peek(), "  hello \n") << "the owner clears the text";

    // "/" offers the skills; a choice moves the command out of the text into a chip.
    owner.events.clear();
    composer.setText("fix it /p");
    composer.host.find(text("Skill pre-mortem")).tap();
    EXPECT_EQ(owner.text.peek(), "fix it");
    EXPECT_TRUE(composer.host.contains(label("Skill pre-mortem"))) << "the chip";
    composer.setText("fix it /po");
    composer.host.find(text("Skill polish")).tap();
    composer.setText("fix it /pre");
    EXPECT_TRUE(composer.host.contains(text("What it is."))) << "the hint card of the one skill named";
    composer.setText("fix it /p");
    composer.host.find(text("Skill pre-mortem")).tap();
    composer.setText("   ");
    composer.button(ComposerView::RightIdentity::dictate).tap();
    EXPECT_TRUE(owner.events.empty()) << "blank text sends nothing and keeps the chips";
    composer.setText("x");
    composer.host.find(kind("TextField")).press(Key::returnKey, {.command = true});
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ended", "send:/pre-mortem /polish x"}));
    ASSERT_EQ(owner.sentSkills.back().size(), 2u) << "one chip per skill, in the order chosen";
    EXPECT_FALSE(composer.host.contains(label("Skill polish"))) << "send clears the chips";
    composer.host.find(kind("TextField")).press(Key::returnKey, {.shift = true, .command = true});
    EXPECT_EQ(owner.events.back(), "send:x");
    const std::size_t sent = owner.events.size();
    composer.host.find(kind("TextField")).press(Key::returnKey);
    EXPECT_EQ(owner.events.size(), sent) << "Return alone does not send";
}

TEST(ComposerView, MentionsComeFromTheTextAndFromTheOwner)
{
    Owner owner;
    Composer composer(owner);
    composer.setText("hello @alp");
    EXPECT_TRUE(composer.host.contains(label(TarvikL10n::s("mention.picker.title"))));
    EXPECT_FALSE(composer.host.contains(text("Beta"))) << "filtered by the query";
    composer.host.find(text("Alpha")).tap();
    EXPECT_EQ(owner.text.peek(), "hello @\"Alpha\" ");
    EXPECT_FALSE(composer.host.contains(label(TarvikL10n::s("mention.picker.title"))));
    EXPECT_TRUE(composer.focused());

    composer.setText("mail me@home.org");
    EXPECT_FALSE(composer.host.contains(label(TarvikL10n::s("mention.picker.title")))) << "an address";
    owner.mentionNonce = 1;
    composer.host.frame();
    EXPECT_EQ(owner.text.peek(), "mail me@home.org @");
    EXPECT_TRUE(composer.host.contains(text("Beta")));

    composer.setText("see ");
    owner.pending = project("Gamma");
    composer.host.frame();
    EXPECT_EQ(owner.text.peek(), "see @\"Gamma\" ");
    EXPECT_EQ(owner.pending.peek(), std::nullopt) << "handed back as none";

    composer.setText("pay #st");
    EXPECT_TRUE(composer.host.contains(label(TarvikL10n::s("plugin.hash.picker.title"))));
    composer.host.find(text(tarvik::connectorKind::title(TarvikConnectorKind::stripe))).tap();
    EXPECT_EQ(owner.text.peek(), "pay #stripe ");
}

TEST(ComposerView, FocusFollowsTheOwnersRequestsAndTheStatus)
{
    Owner owner;
    Composer composer(owner);
    owner.focusNonce = 1;
    composer.host.frame();
    EXPECT_TRUE(composer.focused());
    owner.status = std::string("Making Habit Tracker");
    composer.host.frame();
    EXPECT_FALSE(composer.focused()) << "a status takes the focus";
    EXPECT_TRUE(composer.host.contains(text("Making Habit Tracker")));
    EXPECT_TRUE(composer.button(ComposerView::RightIdentity::stop).exists());
    owner.focusNonce = 2;
    composer.host.frame();
    EXPECT_FALSE(composer.focused()) << "no focus while working";
    composer.button(ComposerView::RightIdentity::stop).tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"stop"}));
    owner.status = std::nullopt;
    composer.host.frame();
    EXPECT_FALSE(composer.focused()) << "the status leaving does not bring it back";
    owner.focusNonce = 3;
    composer.host.frame();
    EXPECT_TRUE(composer.focused());
    composer.host.find(kind("TextField")).press(Key::escape);
    EXPECT_FALSE(composer.focused());
    owner.focusNonce = 4;
    composer.host.frame();
    owner.collapseNonce = 1;
    composer.host.frame();
    EXPECT_FALSE(composer.focused());
}

TEST(ComposerView, RowsShowAndEditWhatGoesWithTheMessage)
{
    Owner owner;
    owner.tool = TarvikTool::presentation;
    owner.attachments = std::vector<ComposerAttachment>{
        {tarvik::Uuid::random(), "shot.png", "photo", std::string("png")},
        {tarvik::Uuid::random(), "notes.txt", "doc", std::nullopt},
    };
    owner.usage = ComposerUsage::low(12);
    Composer composer(owner);
    EXPECT_TRUE(composer.host.contains(text(tarvik::localizedName(TarvikTool::presentation))));
    EXPECT_TRUE(composer.host.contains(text(TarvikL10n::s("composer.attachment.count", {2}))));
    EXPECT_TRUE(composer.host.contains(text(TarvikL10n::s("usage.chip.low", {12}))));
    const Rect first = composer.host.find(label("shot.png")).frame();
    const Rect second = composer.host.find(label("notes.txt")).frame();
    EXPECT_EQ(first.width, 56);
    EXPECT_EQ(second.x - first.maxX(), 8);

    composer.host.findAll(label(TarvikL10n::s("composer.attachment.remove.label"))).front().tap();
    ASSERT_EQ(owner.attachments.peek().size(), 1u);
    EXPECT_EQ(owner.attachments.peek().front().name, "notes.txt");

    owner.status = std::string("Working");
    composer.host.frame();
    EXPECT_FALSE(composer.host.contains(text(tarvik::localizedName(TarvikTool::presentation)))) << "no banner while working";
    EXPECT_TRUE(composer.host.contains(label("notes.txt"))) << "the attachments stay";
    owner.status = std::nullopt;
    composer.host.frame();
    composer.host.find(label(TarvikL10n::s("tool.clear"))).tap();
    EXPECT_EQ(owner.tool.peek(), std::nullopt);

    EXPECT_TRUE(composer.host.contains(label(TarvikL10n::s("composer.platform.label", {TarvikL10n::s("platform.ios.title")}))));
    owner.locked = TarvikTool::image;
    owner.usage = ComposerUsage::fine();
    composer.host.frame();
    EXPECT_FALSE(composer.host.contains(label(TarvikL10n::s("composer.platform.label", {TarvikL10n::s("platform.ios.title")}))));
    EXPECT_FALSE(composer.host.contains(text(TarvikL10n::s("usage.chip.low", {12}))));
    composer.host.find(label(TarvikL10n::s("composer.attach.label"))).tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"attach"}));
}

TEST(ComposerView, ASecondStatusWithoutProgressMovesAgain)
{
    Owner owner;
    Composer composer(owner);
    for (int round = 0; round < 2; ++round) {
        owner.status = std::string("Thinking");
        composer.host.frame();
        const double start = composer.host.find(id("indeterminate")).frame().x;
        composer.host.advance(0.55);
        EXPECT_GT(composer.host.find(id("indeterminate")).frame().x, start + 10) << "round " << round;
        owner.status = std::nullopt;
        composer.host.frame();
        composer.host.advance(1);
    }
}

} // namespace composer_tests
