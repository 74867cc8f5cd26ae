/*
 * Checks the message composer in two ways: its static text rules as plain functions, and the whole
 * view through a test host. Owner holds the state a screen would hold and logs callbacks as
 * strings in one list, so their order can be checked too. Composer puts an Owner on a page in a
 * host; a test changes the owner's state, draws frames so that change handlers run, then reads the
 * text, the focus and the events. Dictation runs on ScriptedSpeech, whose queue and clocks move
 * only when a test moves them.
 */
#include "TarvikUI/Composer/ComposerView.hpp"

#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SpeechRecognizer.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/AudioCapture.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace composer_tests {

// Makes a skill with a fresh id on each call, so two calls with the same command give two
// different skills. Without a name the title is built from the command: "plan" becomes "Skill
// plan", which is the text the tests tap.
TarvikSkill skillNamed(std::string command, std::string name = {})
{
    // Values in braces are evaluated from left to right, so the name is built from the command
    // before the command is moved away. Swapping the two would build it from a moved-from string.
    return {tarvik::Uuid::random(),
            name.empty() ? "Skill " + command : std::move(name),
            std::move(command),
            "What it is.",
            "Do it.",
            "sparkles",
            TarvikSkill::Source{}};
}

TarvikMentionItem project(std::string title)
{
    return {tarvik::Uuid::random(),
            TarvikMentionItem::Kind::project,
            std::move(title),
            "App",
            "folder",
            std::nullopt,
            std::nullopt};
}

// An owner of one composer: its bindings, its values and what the composer told it.
struct Owner {
    Tracked<std::string> text;
    Tracked<std::vector<TarvikComposerAttachment>> attachments;
    Tracked<std::optional<TarvikTool>> tool;
    Tracked<TarvikMode> mode{TarvikMode::plan};
    // The three nonces are counters whose change is the request; the number itself means nothing.
    // To ask again a test has to give a value that differs from the last one.
    Tracked<int> focusNonce;
    Tracked<int> collapseNonce;
    Tracked<int> mentionNonce;
    Tracked<std::optional<TarvikMentionItem>> pending;
    Tracked<std::optional<std::string>> status;
    Tracked<std::optional<double>> progress;
    Tracked<TarvikComposerUsage> usage;
    Tracked<std::optional<TarvikTool>> locked;
    // Plain values that are read when view() runs. They are not tracked, so a change to them would
    // not ask for a new frame by itself.
    std::vector<TarvikMentionItem> mentions{project("Alpha"), project("Beta")};
    std::vector<TarvikSkill> skills{skillNamed("plan"), skillNamed("pre-mortem"), skillNamed("polish")};
    bool withTool = true;
    bool withNonces = true;
    // What the composer reported, in order, with the value after a colon where there is one, such
    // as "send:hello" or "ended".
    std::vector<std::string> events;
    // One entry for each "send:" event, in the same order.
    std::vector<std::vector<TarvikSkill>> sentSkills;

    // Builds the composer from the present state. Through the bindings it can write back to the
    // owner, while the lock, status, progress and usage are read here by value and reach it only
    // when the page's body runs again. The callbacks keep a bare pointer to this owner, so it must
    // stay in place and outlive the host.
    TarvikComposerView view()
    {
        Owner* self = this;
        return TarvikComposerView{
            .text = Binding<std::string>(text),
            .attachments = Binding<std::vector<TarvikComposerAttachment>>(attachments),
            .projectName = std::nullopt,
            .platform = TarvikPlatform::ios,
            .onPlatform =
                [self](TarvikPlatform chosen) {
                    self->events.push_back("platform:" + std::string(tarvik::rawName(chosen)));
                },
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
            .pendingMentionInsert = withNonces ? std::optional(Binding<std::optional<TarvikMentionItem>>(pending))
                                               : std::nullopt,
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

// The composer at the bottom of a screen of the canvas colour, as its owners show it.
struct OwnerPage {
    Owner* owner;
    View body(ViewContext& context) const
    {
        return VStack({Spacer(), View(owner->view())})
            .background(Rectangle().fill(tarvik::themed(context, TarvikTokens::Colors::canvas())));
    }
};

// A scripted recogniser and microphone on a queue the test runs: permission answers on the
// queue's next turn, results arrive when the test hands them in.
struct ScriptedSpeech {
    // Drops the audio it is given: what is heard comes from hear(), not from sound.
    struct Request final : tarvik::SpeechAudioRequest {
        void append(std::span<const std::int16_t>) override {}
        void endAudio() override {}
    };
    struct Task final : tarvik::SpeechRecognitionTask {
        // Does nothing, so the handler stays callable after a dictation has ended. That is how a
        // test can deliver a result that comes too late.
        void cancel() override {}
    };
    struct Recognizer final : tarvik::SpeechRecognizer {
        ScriptedSpeech* speech;
        explicit Recognizer(ScriptedSpeech* speech) : speech(speech) {}
        bool isAvailable() const override { return true; }
        bool supportsOnDeviceRecognition() const override { return true; }
        std::shared_ptr<tarvik::SpeechAudioRequest> makeRequest(bool) override { return std::make_shared<Request>(); }
        std::unique_ptr<tarvik::SpeechRecognitionTask> recognitionTask(std::shared_ptr<tarvik::SpeechAudioRequest>,
                                                                       ResultHandler handler) override
        {
            // Only the latest task's handler is kept. hear() needs one, so a test has to start a
            // dictation and let the permission answer run before it calls hear().
            speech->handler = std::move(handler);
            return std::make_unique<Task>();
        }
    };
    struct Capture final : tarvik::views::AudioCapture {
        int* running;
        explicit Capture(int* running) : running(running) {}
        // A capture that is destroyed while running still lowers the count, so a test sees the
        // microphone go off whether the composer stops it or just lets it go.
        ~Capture() override { stop(); }
        bool start(BufferHandler) override
        {
            on = true;
            ++*running;
            return true;
        }
        void stop() override
        {
            // Lowers the count only when this capture is on, so a stop followed by the destructor
            // counts once: 1 becomes 0 and stays 0.
            if (on)
                --*running;
            on = false;
        }
        bool isRunning() const override { return on; }
        bool on = false;
    };

    // Hands out factories that point back to this script, so the script must outlive the composer
    // that uses them.
    TarvikDictation::Services services()
    {
        TarvikDictation::Services made;
        made.recognizer = [this] { return std::make_shared<Recognizer>(this); };
        made.audio = [this] { return std::make_unique<Capture>(&capturing); };
        // The answer is posted and not given at once, which leaves a moment between the tap and
        // the next drain in which the asking state can be seen. The granted flag is read when the
        // answer runs, not when the question is put.
        made.requestPermission = [this](std::function<void(bool)> answer) {
            queue.post([this, answer] { answer(granted); });
        };
        made.queue = &queue;
        made.clock = &clock;
        // Bars of several heights, as a voice would draw.
        made.uniform = [draw = 0]() mutable { return (draw++ % 5) / 4.0; };
        return made;
    }
    // Hands a result in as the recogniser's worker would, and runs the queue.
    void hear(std::string text)
    {
        handler(std::move(text), false, std::nullopt);
        // The result takes effect on the queue, so it is drained here. The host still needs a
        // frame before the view shows it.
        queue.drain();
    }

    // The meter's timer runs on the queue's clock, which the test moves.
    tarvik::ManualMonotonicClock monotonic;
    // Declared after the clock it is built on, since members are constructed in the order of their
    // declaration.
    tarvik::MainQueue queue{monotonic};
    tarvik::ManualClock clock;
    tarvik::SpeechRecognizer::ResultHandler handler;
    // Set it to false before the queue is drained to have the permission refused.
    bool granted = true;
    // How many captures are running now: 1 while listening and 0 once the microphone is off.
    int capturing = 0;
};

// One composer in a host, with shortcuts for what the tests do most. It refers to the owner and to
// the script without owning them, so both have to be declared before it and live longer. Without a
// script the environment gets no dictation services.
struct Composer {
    explicit Composer(Owner& owner, ColorScheme scheme = ColorScheme::light, ScriptedSpeech* speech = nullptr)
        : owner(owner),
          host(View(OwnerPage{&owner}), {390, 640},
               EnvironmentValues().with<ColorSchemeKey>(scheme).with<TarvikDictationServicesKey>(
                   speech ? TarvikDictationServicesKey::Value([speech] { return speech->services(); }) : nullptr))
    {}
    // Replaces the whole text from the owner's side, as a screen would, not by typing into the
    // field.
    void setText(std::string next)
    {
        owner.text = std::move(next);
        settle();
    }
    // A frame, and the one the change handlers of that frame ask for.
    void settle()
    {
        host.frame();
        host.frame();
    }
    // Looks the button up by the label of one face, so a successful find also shows that this is
    // the face on screen.
    Element button(TarvikComposerView::RightIdentity identity)
    {
        return host.find(label(TarvikComposerRightButton::accessibilityLabel(identity)));
    }
    // Whether the text field holds the keyboard focus.
    bool focused()
    {
        const auto field = host.findIfAny(kind("TextField"));
        // The check for a focused node comes before the comparison, so that a host with nothing
        // focused does not count as a match. The field itself may be absent, which also gives
        // false.
        return field && host.focused() && host.focused() == field->node();
    }

    Owner& owner;
    TestHost host;
};

TEST(ComposerRules, TheRightButtonShowsOneFaceByPriority)
{
    using Identity = TarvikComposerView::RightIdentity;
    struct Case {
        bool status;
        bool armed;
        std::string text;
        Identity face;
    };
    // A status wins over everything, then an armed dictation, then the text. The second case has
    // all three and still shows stop. Text counts only when something other than spaces, tabs and
    // line breaks is in it, so " x " sends and " \n\t" dictates.
    const Case cases[] = {
        {true, false, "", Identity::stop},       {true, true, "hi", Identity::stop},
        {false, true, "hi", Identity::keyboard}, {false, false, " \n\t", Identity::dictate},
        {false, false, " x ", Identity::send},   {false, false, "", Identity::dictate},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikComposerView::rightIdentity(c.status, c.armed, c.text), c.face) << c.text;
}

TEST(ComposerRules, TextTriggersRewriteTheEndOfTheText)
{
    const TarvikMentionItem alpha = project("Alpha");
    struct Case {
        const char* name;
        std::string got;
        std::string expected;
    };
    // Each result is worked out while the table is built. A new mention gets a space only where a
    // word would touch it: "hi" gives "hi @", while "hi" with a line break gets just the @, and "x
    // @ab" stays as it is because a mention is already open. Taking a skill out trims spaces and
    // tabs at both ends but keeps line breaks.
    const Case cases[] = {
        {"mention on empty text", TarvikComposerView::withMentionBegun(""), "@"},
        {"mention after a word", TarvikComposerView::withMentionBegun("hi"), "hi @"},
        {"mention after a line break", TarvikComposerView::withMentionBegun("hi\n"), "hi\n@"},
        {"mention while one is typed", TarvikComposerView::withMentionBegun("x @ab"), "x @ab"},
        {"choose while typing", TarvikComposerView::withMention("hello @pro", alpha), "hello @\"Alpha\" "},
        {"choose with none typed", TarvikComposerView::withMention("hello", alpha), "hello @\"Alpha\" "},
        {"tag appended", TarvikComposerView::withPlugin("pay with", {TarvikConnectorKind::stripe, false}),
         "pay with#stripe "},
        {"tag replaces the typed one", TarvikComposerView::withPlugin("pay #st", {TarvikConnectorKind::stripe, true}),
         "pay #stripe "},
        {"skill taken out and spaces trimmed", TarvikComposerView::withSkillTaken("  fix it /p"), "fix it"},
        {"line breaks at the ends stay", TarvikComposerView::withSkillTaken("\nfix it \t"), "\nfix it"},
        {"message with skills", TarvikComposerView::message({skillNamed("plan"), skillNamed("review")}, "fix it"),
         "/plan /review fix it"},
        {"message without skills", TarvikComposerView::message({}, "hello"), "hello"},
        {"dictation onto an anchor", TarvikComposerView::merged("note", "hello"), "note hello"},
        {"dictation onto nothing", TarvikComposerView::merged("", "hello"), "hello"},
        {"dictation emptied", TarvikComposerView::merged("note", ""), "note"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(ComposerRules, TagsOfferTheCapabilityConnectorsConnectedFirst)
{
    const auto none = [](TarvikConnectorKind) { return false; };
    // Reads a missing list as an empty one, so it suits only checks where that difference does not
    // matter.
    const auto kinds = [](const std::optional<std::vector<TarvikPluginRef>>& refs) {
        std::vector<TarvikConnectorKind> out;
        for (const auto& ref : refs.value_or(std::vector<TarvikPluginRef>{}))
            out.push_back(ref.kind);
        return out;
    };
    // No value means that no tag is being typed, while an empty list means a tag that matches
    // nothing. GitHub would fit "gi" but is not a capability connector, so it is not offered. The
    // space after "@al" ends that mention and lets the tag count.
    EXPECT_EQ(TarvikComposerView::pluginFiltered("see @al #gi", none), std::optional(std::vector<TarvikPluginRef>{}))
        << "an empty list still shows the picker";
    // Here no space separates the two, so the # is still part of the mention's query.
    EXPECT_FALSE(TarvikComposerView::pluginFiltered("@x#y", none)) << "a mention wins";
    EXPECT_FALSE(TarvikComposerView::pluginFiltered("no tag", none));
    const auto unconnected = kinds(TarvikComposerView::pluginFiltered("#", none));
    EXPECT_EQ(unconnected,
              (std::vector{TarvikConnectorKind::gmail, TarvikConnectorKind::outlook, TarvikConnectorKind::resend,
                           TarvikConnectorKind::stripe, TarvikConnectorKind::supabase}))
        << "by title";
    EXPECT_EQ(kinds(TarvikComposerView::pluginFiltered("#st", none)), (std::vector{TarvikConnectorKind::stripe}));
    // This predicate reports Supabase as connected. By title it comes last in the list above, so
    // its place at the front below is due to the connection.
    const auto stripeConnected = [](TarvikConnectorKind kind) { return kind == TarvikConnectorKind::supabase; };
    EXPECT_EQ(kinds(TarvikComposerView::pluginFiltered("#s", stripeConnected)).front(), TarvikConnectorKind::supabase);

    const std::vector<TarvikSkill> skills{skillNamed("plan"), skillNamed("pre-mortem"), skillNamed("polish")};
    EXPECT_EQ(TarvikComposerView::skillHint("do /plan", false, skills)->command, "plan");
    EXPECT_FALSE(TarvikComposerView::skillHint("do /plan", true, skills)) << "tags win over skills";
    // All three commands begin with "p", so all three are offered.
    EXPECT_EQ(TarvikComposerView::skillFiltered("fix it /p", false, skills)->size(), 3u);
    EXPECT_FALSE(TarvikComposerView::skillFiltered("fix it /plan", false, skills))
        << "a hint and the picker never together";
    // A slash opens the picker only where a word starts. Here it follows a letter, a colon or
    // another slash, as in a path or a web address.
    for (const char* text : {"a/b", "see:/x", "//x"})
        EXPECT_FALSE(TarvikComposerView::skillFiltered(text, false, skills)) << text;
}

TEST(ComposerView, SendTrimsComposesAndLeavesTheTextToItsOwner)
{
    Owner owner;
    Composer composer(owner);
    EXPECT_TRUE(composer.button(TarvikComposerView::RightIdentity::dictate).exists());
    composer.setText("  hello \n");
    composer.button(TarvikComposerView::RightIdentity::send).tap();
    // Sending reports the end of dictation first, even when none was running, and then the trimmed
    // text. Both the spaces and the line break are trimmed from the message.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ended", "send:hello"}));
    EXPECT_TRUE(owner.sentSkills.back().empty());
    EXPECT_EQ(owner.text.peek(), "  hello \n") << "the owner clears the text";

    // "/" offers the skills; a choice moves the command out of the text into a chip.
    owner.events.clear();
    composer.setText("fix it /p");
    // The choice replaces the typed "/p" and not just the part after the slash, so no trace of the
    // command stays in the text.
    composer.host.find(text("Skill pre-mortem")).tap();
    EXPECT_EQ(owner.text.peek(), "fix it");
    EXPECT_TRUE(composer.host.contains(label("Skill pre-mortem"))) << "the chip";
    composer.setText("fix it /p");
    composer.host.find(text("Skill polish")).tap();
    // Only pre-mortem begins with "pre", so one skill is meant and its card takes the place of the
    // picker.
    composer.setText("fix it /pre");
    EXPECT_TRUE(composer.host.contains(text("What it is."))) << "the hint card of the one skill named";
    // Chooses pre-mortem a second time. It must neither add a second chip nor move behind polish,
    // which the message sent below confirms.
    composer.setText("fix it /p");
    composer.host.find(text("Skill pre-mortem")).tap();
    composer.setText("   ");
    composer.host.find(kind("TextField")).press(Key::returnKey, {.command = true});
    EXPECT_TRUE(owner.events.empty()) << "blank text sends nothing and keeps the chips";
    // The two chips chosen above are still there and go out with this text as commands in front of
    // it.
    composer.setText("x");
    composer.host.find(kind("TextField")).press(Key::returnKey, {.command = true});
    EXPECT_EQ(owner.events, (std::vector<std::string>{"ended", "send:/pre-mortem /polish x"}));
    ASSERT_EQ(owner.sentSkills.back().size(), 2u) << "one chip per skill, in the order chosen";
    EXPECT_FALSE(composer.host.contains(label("Skill polish"))) << "send clears the chips";
    // Shift with Command sends as well. The text is still "x", because the owner has not cleared
    // it, and with the chips gone it is sent without commands.
    composer.host.find(kind("TextField")).press(Key::returnKey, {.shift = true, .command = true});
    EXPECT_EQ(owner.events.back(), "send:x");
    // Counts before the key press, since the last event alone could not show whether the same
    // message had been sent again.
    const std::size_t sent = owner.events.size();
    composer.host.find(kind("TextField")).press(Key::returnKey);
    EXPECT_EQ(owner.events.size(), sent) << "Return alone does not send";
}

TEST(ComposerView, MentionsComeFromTheTextAndFromTheOwner)
{
    Owner owner;
    Composer composer(owner);
    // The query is compared without regard to case: "alp" finds Alpha. The choice then puts the
    // title in quotes and adds a space, which ends the mention and closes the picker.
    composer.setText("hello @alp");
    EXPECT_TRUE(composer.host.contains(label(TarvikL10n::s("mention.picker.title"))));
    EXPECT_FALSE(composer.host.contains(text("Beta"))) << "filtered by the query";
    composer.host.find(text("Alpha")).tap();
    EXPECT_EQ(owner.text.peek(), "hello @\"Alpha\" ");
    EXPECT_FALSE(composer.host.contains(label(TarvikL10n::s("mention.picker.title"))));
    EXPECT_TRUE(composer.focused());

    composer.setText("mail me@home.org");
    EXPECT_FALSE(composer.host.contains(label(TarvikL10n::s("mention.picker.title")))) << "an address";
    // Asks for a mention from outside the field. A space and an @ are added after the address, and
    // because this new query is empty the picker lists every item, Beta included.
    owner.mentionNonce = 1;
    composer.host.frame();
    EXPECT_EQ(owner.text.peek(), "mail me@home.org @");
    EXPECT_TRUE(composer.host.contains(text("Beta")));

    composer.setText("see ");
    // Gamma is not among the owner's mention items: the pending item is inserted as it is and is
    // not looked up in the list.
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
    // The first request; the tests draw two frames after it because the focus moves in a change
    // handler.
    owner.focusNonce = 1;
    composer.settle();
    EXPECT_TRUE(composer.focused());
    owner.status = std::string("Making Habit Tracker");
    composer.settle();
    EXPECT_FALSE(composer.focused()) << "a status takes the focus";
    EXPECT_TRUE(composer.host.contains(text("Making Habit Tracker")));
    EXPECT_TRUE(composer.button(TarvikComposerView::RightIdentity::stop).exists());
    // Raises the counter while a status is up, which must not bring the keyboard back over the
    // working composer.
    owner.focusNonce = 2;
    composer.settle();
    EXPECT_FALSE(composer.focused()) << "no focus while working";
    composer.button(TarvikComposerView::RightIdentity::stop).tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"stop"}));
    owner.status = std::nullopt;
    composer.settle();
    // The counter has to change once more, since the value 2 was already seen while the status was
    // showing.
    owner.focusNonce = 3;
    composer.settle();
    EXPECT_TRUE(composer.focused());
    composer.host.find(kind("TextField")).press(Key::escape);
    EXPECT_FALSE(composer.focused());
    // Escape has just taken the focus away, so it is given back first; otherwise the collapse
    // request would have nothing to take away and the last check would prove nothing.
    owner.focusNonce = 4;
    composer.settle();
    owner.collapseNonce = 1;
    composer.settle();
    EXPECT_FALSE(composer.focused());
}

// A page where the person can move the keyboard focus away from the composer, to a field of the owner.
struct OwnerPageWithField {
    // Both pointers are borrowed from the test, which declares the owner and the note before the
    // host.
    Owner* owner;
    Tracked<std::string>* note;
    View body() const
    {
        return VStack({TextField("Note", Binding<std::string>(*note)), Spacer(), View(owner->view())});
    }
};

TEST(ComposerView, AStatusComingAndGoingLeavesTheFocusWhereThePersonPutIt)
{
    Owner owner;
    Tracked<std::string> note;
    TestHost host(View(OwnerPageWithField{&owner, &note}), {390, 640});
    // The same two frames as Composer::settle, repeated because this test builds its own page and
    // host.
    const auto settle = [&host] {
        host.frame();
        host.frame();
    };
    // The page's fields in order: the owner's, then the composer's.
    const auto field = [&host](std::size_t index) { return host.findAll(kind("TextField")).at(index).node(); };
    const auto composerFocused = [&host, &field] { return host.focused() && host.focused() == field(1); };
    owner.focusNonce = 1;
    settle();
    ASSERT_TRUE(composerFocused());
    owner.status = std::string("Making Habit Tracker");
    settle();
    // The person moves on while the work is still going. The status took the focus from the
    // composer before, so this tap is the newest wish and has to win when the status goes.
    host.findAll(kind("TextField")).at(0).tap();
    settle();
    ASSERT_EQ(host.focused(), field(0));
    owner.status = std::nullopt;
    settle();
    // Gives a delayed change of focus time to happen, which a check right after the frames could
    // miss.
    host.advance(1);
    EXPECT_FALSE(composerFocused());
    EXPECT_EQ(host.focused(), field(0)) << "the focus stays on the owner's field";

    // Nothing focused while it works: nothing focused after.
    owner.focusNonce = 2;
    settle();
    ASSERT_TRUE(composerFocused());
    owner.status = std::string("Making Habit Tracker");
    settle();
    owner.status = std::nullopt;
    settle();
    host.advance(1);
    EXPECT_EQ(host.focused(), nullptr);
}

TEST(ComposerView, AHostsWidthDecidesTheMargins)
{
    // How far the text field sits from the left; a host that sets no size class gives the narrow margins.
    const auto fieldLeft = [](double width, bool sizedByWidth) {
        // Each measurement has its own owner and host, so nothing carries over from one width to
        // the next.
        Owner owner;
        const View page = View(OwnerPage{&owner});
        // The wrapper sets a size class from the width; the bare page sets none and serves as the
        // measure to compare with.
        TestHost host(sizedByWidth ? tarvikSizeClassedByWidth(page) : page, {width, 640});
        host.frame();
        return host.find(kind("TextField")).frame().x;
    };
    struct Case {
        double width;
        double wider;
    };
    // The margins widen from 600 on: 599 adds nothing and 600 adds 4. Only the difference between
    // two hosts of the same width is checked, so the margin itself may change without breaking
    // this test.
    const Case cases[] = {{390, 0}, {599, 0}, {600, 4}, {1024, 4}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(fieldLeft(c.width, true) - fieldLeft(c.width, false), c.wider) << c.width;
}

TEST(ComposerView, RowsShowAndEditWhatGoesWithTheMessage)
{
    Owner owner;
    owner.tool = TarvikTool::presentation;
    owner.attachments = std::vector<TarvikComposerAttachment>{
        {tarvik::Uuid::random(), "shot.png", "photo", std::string("png")},
        {tarvik::Uuid::random(), "notes.txt", "doc", std::nullopt},
    };
    owner.usage = TarvikComposerUsage::low(12);
    Composer composer(owner);
    EXPECT_TRUE(composer.host.contains(text(tarvik::localizedName(TarvikTool::presentation))));
    EXPECT_TRUE(composer.host.contains(text(TarvikL10n::s("composer.attachment.count", {2}))));
    EXPECT_TRUE(composer.host.contains(text(TarvikL10n::s("usage.chip.low", {12}))));
    const Rect first = composer.host.find(label("shot.png")).frame();
    const Rect second = composer.host.find(label("notes.txt")).frame();
    // With tiles 56 wide and a gap of 8, each tile starts 64 after the one before it.
    EXPECT_EQ(first.width, 56);
    EXPECT_EQ(second.x - first.maxX(), 8);

    // Remove buttons stand in the order of the attachments, so the first one takes away shot.png.
    // The change is made in the owner's list through the binding.
    composer.host.findAll(label(TarvikL10n::s("composer.attachment.remove.label"))).front().tap();
    ASSERT_EQ(owner.attachments.peek().size(), 1u);
    EXPECT_EQ(owner.attachments.peek().front().name, "notes.txt");

    owner.status = std::string("Working");
    composer.host.frame();
    EXPECT_FALSE(composer.host.contains(text(tarvik::localizedName(TarvikTool::presentation))))
        << "no banner while working";
    EXPECT_TRUE(composer.host.contains(label("notes.txt"))) << "the attachments stay";
    // The tool itself was kept while the status hid its banner, so the banner returns and can be
    // cleared by hand.
    owner.status = std::nullopt;
    composer.host.frame();
    composer.host.find(label(TarvikL10n::s("tool.clear"))).tap();
    EXPECT_EQ(owner.tool.peek(), std::nullopt);

    EXPECT_TRUE(
        composer.host.contains(label(TarvikL10n::s("composer.platform.label", {TarvikL10n::s("platform.ios.title")}))));
    // A lock by a tool hides the choice of platform, and a usage that is fine needs no chip.
    // Attaching stays possible, as the last tap shows.
    owner.locked = TarvikTool::image;
    owner.usage = TarvikComposerUsage::fine();
    composer.host.frame();
    EXPECT_FALSE(
        composer.host.contains(label(TarvikL10n::s("composer.platform.label", {TarvikL10n::s("platform.ios.title")}))));
    EXPECT_FALSE(composer.host.contains(text(TarvikL10n::s("usage.chip.low", {12}))));
    composer.host.find(label(TarvikL10n::s("composer.attach.label"))).tap();
    // This is the only event of the whole test: removing an attachment and clearing the tool go
    // through bindings and call nothing back.
    EXPECT_EQ(owner.events, (std::vector<std::string>{"attach"}));
}

TEST(ComposerView, ASecondStatusWithoutProgressMovesAgain)
{
    Owner owner;
    Composer composer(owner);
    // One round would not be enough, since a repeating animation can start well once and then fail
    // to start again after it was stopped.
    for (int round = 0; round < 2; ++round) {
        owner.status = std::string("Thinking");
        // Two seconds outlast the short transitions, so what is still moving then is the bar.
        // After the status goes, the same wait must end with nothing moving at all.
        composer.host.advance(2);
        EXPECT_TRUE(composer.host.isAnimating()) << "the bar moves, round " << round;
        owner.status = std::nullopt;
        composer.host.advance(2);
        EXPECT_FALSE(composer.host.isAnimating()) << "round " << round;
    }
}

TEST(ComposerView, DictationWritesTheTranscriptUntilThePersonTakesOver)
{
    Owner owner;
    ScriptedSpeech speech;
    Composer composer(owner, ColorScheme::light, &speech);
    composer.button(TarvikComposerView::RightIdentity::dictate).tap();
    // The permission answer is still waiting on the queue here, so this is the state between
    // asking and listening.
    EXPECT_TRUE(composer.button(TarvikComposerView::RightIdentity::keyboard).exists())
        << "requesting shows the keyboard";
    // Runs the permission answer, which starts the capture and the recognition task.
    speech.queue.drain();
    composer.host.frame();
    EXPECT_TRUE(composer.host.contains(label(TarvikL10n::s("composer.dictation.hint")))) << "the listening chrome";
    speech.hear("hello");
    composer.host.frame();
    EXPECT_EQ(owner.text.peek(), "hello");
    EXPECT_EQ(owner.events, (std::vector<std::string>{"transcript:hello"}));

    // Typing while listening ends the dictation as the keyboard does; the edit stays.
    composer.host.find(kind("TextField")).type("!");
    composer.host.frame();
    EXPECT_EQ(owner.events.back(), "ended");
    EXPECT_EQ(speech.capturing, 0) << "the microphone is off";
    // The test does not depend on where the caret was: it checks that the typed sign is there and
    // keeps the whole text to compare with after the late result.
    const std::string typed = owner.text.peek();
    EXPECT_NE(typed.find('!'), std::string::npos);
    // The script still holds the handler of the ended dictation, so this stands for a result that
    // was under way when the person began to type.
    speech.hear("hello world");
    composer.host.frame();
    EXPECT_EQ(owner.text.peek(), typed) << "a late result writes nothing";
}

TEST(ComposerView, DictationEndsByTheOwnerTheKeyboardSendOrLeaving)
{
    Owner owner;
    ScriptedSpeech speech;
    Tracked<bool> shown{true};
    // Takes the composer off the screen when the flag turns false, while the owner and the script
    // live on and can still be looked at.
    struct Page {
        Owner* owner;
        Tracked<bool>* shown;
        View body() const { return shown->get() ? View(owner->view()) : View(EmptyView()); }
    };
    TestHost host(View(Page{&owner, &shown}), {390, 640},
                  EnvironmentValues().with<TarvikDictationServicesKey>([&speech] { return speech.services(); }));
    const auto face = [&host](TarvikComposerView::RightIdentity identity) {
        return host.find(label(TarvikComposerRightButton::accessibilityLabel(identity)));
    };
    face(TarvikComposerView::RightIdentity::dictate).tap();
    speech.queue.drain();
    host.frame();
    speech.hear("");
    // This text is not what the dictation wrote, so it counts as someone else taking over and ends
    // the listening just as typing does.
    owner.text = std::string("note  ");
    host.frame();
    EXPECT_EQ(owner.events.back(), "ended") << "the owner's own change of the text ends it too";

    owner.events.clear();
    // The text has to be empty before the next dictation can start, since any text would show send
    // in place of dictate.
    owner.text = std::string("");
    host.frame();
    face(TarvikComposerView::RightIdentity::dictate).tap();
    speech.queue.drain();
    host.frame();
    speech.hear("buy milk");
    host.frame();
    EXPECT_EQ(owner.text.peek(), "buy milk");
    // The keyboard button ends the listening and keeps the transcript. With text in the field the
    // same button then becomes send.
    face(TarvikComposerView::RightIdentity::keyboard).tap();
    EXPECT_EQ(owner.events.back(), "ended");
    face(TarvikComposerView::RightIdentity::send).tap();
    EXPECT_EQ(owner.events.back(), "send:buy milk");

    owner.events.clear();
    owner.text = std::string("");
    host.frame();
    face(TarvikComposerView::RightIdentity::dictate).tap();
    speech.queue.drain();
    host.frame();
    // Makes sure the microphone was on before the composer is taken away; otherwise the zero below
    // would prove nothing.
    EXPECT_EQ(speech.capturing, 1);
    shown = false;
    host.frame();
    EXPECT_EQ(speech.capturing, 0) << "leaving the screen cancels the dictation";
    // Leaving cancels and does not finish, so an owner cannot count on onSpeechEnded for cleaning
    // up after a dictation.
    EXPECT_TRUE(std::ranges::find(owner.events, "ended") == owner.events.end()) << "without onSpeechEnded";
}

TEST(ComposerView, ARefusedPermissionShowsOneAlertWithTheControllersMessage)
{
    Owner owner;
    ScriptedSpeech speech;
    // Set before the tap and the drain, so the posted answer is a refusal.
    speech.granted = false;
    Composer composer(owner, ColorScheme::light, &speech);
    composer.button(TarvikComposerView::RightIdentity::dictate).tap();
    speech.queue.drain();
    composer.host.frame();
    const std::string message = TarvikL10n::s("composer.dictate.denied");
    EXPECT_TRUE(composer.host.contains(text(message)));
    EXPECT_TRUE(composer.button(TarvikComposerView::RightIdentity::dictate).exists()) << "dictation is offered again";
    composer.host.find(text(TarvikL10n::s("common.ok"))).tap();
    // A frame after the tap lets the alert go. It must not come back by itself, although the
    // permission is still refused.
    composer.host.frame();
    EXPECT_FALSE(composer.host.contains(text(message)));
}

TEST(ComposerView, RendersItsStatesLightAndDark)
{
    struct State {
        const char* name;
        std::string text;
        bool attachments;
        std::optional<std::string> status;
        std::optional<double> progress;
        bool focus;
    };
    // Long enough to wrap over many lines at this width, so the image shows how the composer deals
    // with more text than it has at rest.
    const std::string longText =
        "Rebuild the streak screen so the week starts on Monday, keep the reminders the person set, show a small "
        "flame for every day in a row, let a long press on a day mark it as skipped without breaking the streak, "
        "and add a Lock Screen widget that shows today's habits with a tap to check one off.";
    // Each state is drawn once per colour scheme, and its name becomes part of the image's name,
    // as in "composer-rest-dark".
    const State states[] = {
        {"rest", "", false, std::nullopt, std::nullopt, false},
        {"focus", "", false, std::nullopt, std::nullopt, true},
        {"text", "Add a weekly streak view and a Lock Screen widget", false, std::nullopt, std::nullopt, true},
        {"attachments", "Use these", true, std::nullopt, std::nullopt, false},
        {"generating", "", false, std::string("Compiling 47 of 120 files"), 0.39, false},
        {"long-text", longText, false, std::nullopt, std::nullopt, true},
    };
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark})
        for (const State& state : states) {
            // A new owner and composer for every image, so that no focus, text or animation is
            // carried from one state to the next.
            Owner owner;
            owner.text = state.text;
            if (state.attachments)
                owner.attachments = std::vector<TarvikComposerAttachment>{
                    {tarvik::Uuid::random(), "Old widget", "photo", std::nullopt},
                    {tarvik::Uuid::random(), "Streak sketch", "doc", std::nullopt}};
            owner.status = state.status;
            owner.progress = state.progress;
            owner.usage = TarvikComposerUsage::low(12);
            owner.tool = TarvikTool::presentation;
            Composer composer(owner, scheme);
            // The other values are set before the view exists, but this one has to change after
            // it, because only a change of the counter asks for the focus.
            if (state.focus)
                owner.focusNonce = 1;
            // Lets the opening animations pass before the image is written.
            composer.host.advance(1);
            tarvik::testing::writeRender(composer.host, std::string("composer-") + state.name +
                                                            (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
    Owner owner;
    Composer composer(owner);
    // One composer serves the four images that follow, since each text replaces the one before. A
    // bare sign opens its picker with nothing filtered out, while "/plan" names a whole command
    // and shows the hint card instead.
    composer.setText("hello @");
    tarvik::testing::writeRender(composer.host, "composer-mention-popup");
    composer.setText("pay #");
    tarvik::testing::writeRender(composer.host, "composer-tag-popup");
    composer.setText("fix /");
    tarvik::testing::writeRender(composer.host, "composer-skill-popup");
    composer.setText("fix /plan");
    tarvik::testing::writeRender(composer.host, "composer-skill-hint");

    // Listening, with a transcript and the waveform after some ticks of its meter.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Owner listening;
        ScriptedSpeech speech;
        // The owner and the script are declared first, so they are still there when the composer
        // and its capture are destroyed.
        Composer dictating(listening, scheme, &speech);
        dictating.button(TarvikComposerView::RightIdentity::dictate).tap();
        speech.queue.drain();
        speech.hear("buy milk and eggs");
        for (int tick = 0; tick < 12; ++tick) {
            // The clock has to move before the timers run, or none would be due. Twelve steps of
            // 100 milliseconds give the meter 1.2 seconds, enough for the waveform to show several
            // bars.
            speech.monotonic.advance(std::chrono::milliseconds(100));
            speech.queue.runDueTimers();
        }
        // Draws what the queue has changed: the transcript and the bars are only on screen after
        // the host has moved on.
        dictating.host.advance(1);
        tarvik::testing::writeRender(dictating.host, std::string("composer-listening") +
                                                         (scheme == ColorScheme::dark ? "-dark" : "-light"));
    }
}

} // namespace composer_tests
