/*
 * Checks the start screen from two sides: the composer it builds is called directly, and the whole
 * screen is tapped and typed into in a test host. StartOwner stands for the screen's owner and
 * records callbacks as a list of events, while StartLocal holds the screen's own state as plain
 * values. In a send, the owner's callback runs first and the attachment list in use is emptied
 * after it, so the owner can still read the attachments. Other tests measure the greeting, sample
 * the mark's pixels and write images of the screen.
 */
#include "TarvikUI/PhoneStart/StartScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/PhoneStart/Mark.hpp"
#include "TarvikViews/DynamicTypeSize.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarvik::views;

namespace {

TarvikComposerAttachment startAttachment(const std::string& name)
{
    return {tarvik::Uuid::random(), name, "doc", std::nullopt};
}

// What the screen's owner hears, one event per callback.
struct StartOwner {
    std::vector<std::string> events;
    std::optional<TarvikTool> tool;

    // The closures hold a plain pointer to this owner, so it must stay in place and outlive the
    // screens and hosts built from these arguments.
    TarvikStartScreen::Arguments arguments(std::optional<std::string> headline = "Hello there")
    {
        StartOwner* self = this;
        return {
            .composerBindings = {.tool = Binding<std::optional<TarvikTool>>(
                                     [self] { return self->tool; },
                                     [self](std::optional<TarvikTool> next) { self->tool = next; })},
            .headline = std::move(headline),
            .modelName = "Opus 5",
            .modelEffort = "High",
            .onMenu = [self] { self->events.push_back("menu"); },
            .onSettings = [self] { self->events.push_back("settings"); },
            .onOpenModels = [self] { self->events.push_back("models"); },
            .onSend = [self](const std::string& text,
                             const std::vector<TarvikSkill>&) { self->events.push_back("send:" + text); },
        };
    }
};

// The screen's state as plain values the test can look at.
struct StartLocal {
    // Text and list start filled, so that a send which empties them can be told from one that does
    // nothing.
    std::string text = "draft";
    std::vector<TarvikComposerAttachment> own{startAttachment("own.txt")};
    int focus = 0;
    int collapse = 0;

    // The same rule of lifetime as for StartOwner: the bindings point into this object.
    TarvikStartScreen::Local bindings()
    {
        StartLocal* self = this;
        return {
            .text = Binding<std::string>([self] { return self->text; },
                                         [self](std::string next) { self->text = next; }),
            .attachments = Binding<std::vector<TarvikComposerAttachment>>(
                [self] { return self->own; }, [self](std::vector<TarvikComposerAttachment> next) { self->own = next; }),
            .focusNonce = Binding<int>([self] { return self->focus; }, [self](int next) { self->focus = next; }),
            .collapseNonce = Binding<int>([self] { return self->collapse; },
                                          [self](int next) { self->collapse = next; }),
        };
    }
};

TEST(StartScreen, SendsTheComposersTextAndEmptiesTheListInUseOnlyAfterwards)
{
    StartOwner owner;
    std::vector<TarvikComposerAttachment> external{startAttachment("shot.png"), startAttachment("notes.txt")};
    // Takes the list's size inside the callback. The 2 expected below shows that clearing comes
    // after onSend has run; clearing first would record 0.
    std::vector<std::size_t> heldWhileSending;
    TarvikStartScreen::Arguments arguments = owner.arguments();
    // Giving this binding makes the owner's list the one in use, in place of the screen's.
    arguments.composerBindings.attachments = Binding<std::vector<TarvikComposerAttachment>>(
        [&external] { return external; }, [&external](std::vector<TarvikComposerAttachment> next) { external = next; });
    arguments.onSend = [&](const std::string& text, const std::vector<TarvikSkill>& skills) {
        owner.events.push_back("send:" + text + " skills:" + std::to_string(skills.size()));
        heldWhileSending.push_back(external.size());
    };
    const TarvikStartScreen screen(arguments);
    StartLocal local;
    const TarvikComposerView composer = screen.composer(local.bindings());

    // The blank text is dropped before either side changes: no event, the draft kept and both
    // attachments still there.
    composer.onSend(" \n\t", {});
    EXPECT_TRUE(owner.events.empty()) << "white space sends nothing";
    EXPECT_EQ(local.text, "draft");
    EXPECT_EQ(external.size(), 2u);

    TarvikSkill skill;
    skill.name = "Plan";
    skill.command = "plan";
    composer.onSend("/plan  tidy the list ", {skill});
    EXPECT_EQ(owner.events, (std::vector<std::string>{"send:/plan  tidy the list  skills:1"}))
        << "the text exactly as the composer gave it";
    EXPECT_EQ(heldWhileSending, (std::vector<std::size_t>{2})) << "the owner still finds its attachments";
    EXPECT_EQ(local.text, "");
    EXPECT_TRUE(external.empty());
    EXPECT_EQ(local.own.size(), 1u) << "the screen's own list is not the one in use";

    // Without a list of the owner's, the screen's own list goes with the send.
    const TarvikStartScreen plain(owner.arguments());
    // The text is already empty from the first send; what is new is that the screen's own list
    // loses its one attachment.
    plain.composer(local.bindings()).onSend("hi", {});
    EXPECT_TRUE(local.own.empty());
}

TEST(StartScreen, TheComposerIsLockedByTheToolAndPromptedByTheChosenOne)
{
    struct Case {
        std::optional<TarvikTool> tool;
        std::optional<TarvikTool> chatTool;
        std::string placeholder;
        std::optional<TarvikTool> locked;
    };
    // The lock is the tool if there is one, otherwise the chat's tool. The placeholder follows the
    // tool alone, so music from the chat locks the composer but keeps the general prompt.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, "composer.input.placeholder", std::nullopt},
        {TarvikTool::docs, std::nullopt, "tool.docs.placeholder", TarvikTool::docs},
        {std::nullopt, TarvikTool::music, "composer.input.placeholder", TarvikTool::music},
        {TarvikTool::diagram, TarvikTool::music, "tool.diagram.placeholder", TarvikTool::diagram},
    };
    for (const Case& c : cases) {
        StartOwner owner;
        owner.tool = c.tool;
        TarvikStartScreen::Arguments arguments = owner.arguments();
        arguments.composerBindings.chatTool = c.chatTool;
        StartLocal local;
        const TarvikComposerView composer = TarvikStartScreen(arguments).composer(local.bindings());
        EXPECT_EQ(composer.placeholderKey, c.placeholder);
        EXPECT_EQ(composer.lockedByTool, c.locked);
        EXPECT_EQ(composer.usage, TarvikComposerUsage::fine());
    }
}

struct StartHost {
    explicit StartHost(TarvikStartScreen::Arguments arguments, EnvironmentValues environment = {})
        : host(View(TarvikStartScreen(std::move(arguments))), {390, 844}, std::move(environment))
    {
        // Runs a first frame, so that tests can look for elements and their frames straight away.
        host.frame();
    }
    // The round button at the trailing end of the top bar.
    Element trailingButton()
    {
        // Of the buttons that start within the top 80 points, takes the one with the greatest x.
        // The bar must hold at least one button, or there is nothing to dereference.
        std::optional<Element> found;
        for (Element& button : host.findAll(kind("Button")))
            if (button.frame().y < 80 && (!found || button.frame().x > found->frame().x))
                found = button;
        return *found;
    }
    bool fieldFocused()
    {
        // Having no focus is ruled out before the nodes are compared, and a screen without a text
        // field counts as not focused.
        const auto field = host.findIfAny(kind("TextField"));
        return field && host.focused() && host.focused() == field->node();
    }

    TestHost host;
};

TEST(StartScreen, TheBarTheHeroAndTheComposerReachTheOwner)
{
    StartOwner owner;
    StartHost screen(owner.arguments());
    EXPECT_TRUE(screen.host.contains(text("Hello there"))) << "the headline is the greeting";
    EXPECT_TRUE(screen.host.contains(label("Hello there"))) << "and the hero's label";

    screen.host.find(label(TarvikL10n::s("bar.menu.label"))).tap();
    screen.host.find(label(TarvikL10n::s("bar.model.label") + ", Opus 5, High")).tap();
    screen.trailingButton().tap();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"menu", "models", "settings"}));

    // Each tap on the free space takes the focus from the composer.
    for (int round = 0; round < 2; ++round) {
        // The second round shows that focus can be given back and taken again, not just once.
        // Frames run after each tap so that the change of focus has been applied before it is
        // read.
        screen.host.find(kind("TextField")).tap();
        screen.host.frame();
        ASSERT_TRUE(screen.fieldFocused());
        screen.host.find(text("Hello there")).tap();
        screen.host.frame();
        screen.host.frame();
        EXPECT_FALSE(screen.fieldFocused()) << round;
    }

    owner.events.clear();
    screen.host.find(kind("TextField")).type("hello");
    screen.host.frame();
    screen.host.find(label(TarvikComposerRightButton::accessibilityLabel(TarvikComposerView::RightIdentity::send)))
        .tap();
    screen.host.frame();
    EXPECT_EQ(owner.events, (std::vector<std::string>{"send:hello"}));
    EXPECT_EQ(screen.host.find(kind("TextField")).text(), "") << "the sent text is gone";

    // Left out, the settings action does nothing.
    TarvikStartScreen::Arguments quiet = owner.arguments();
    // The other callbacks still record, so an empty list also shows that the tap did not reach a
    // neighbour.
    quiet.onSettings = [] {};
    owner.events.clear();
    StartHost plain(quiet);
    plain.trailingButton().tap();
    EXPECT_TRUE(owner.events.empty());
}

TEST(StartScreen, TheGreetingWrapsToFourCentredLinesAndStandsAloneAtLargeSizes)
{
    StartOwner owner;
    const std::string longGreeting =
        "A very long greeting that keeps going and going, far past what one line of the title style holds, "
        "and then some more words so that it would need many more lines than four to be shown whole";
    StartHost shortOne(owner.arguments("Hi"));
    StartHost longOne(owner.arguments(longGreeting));
    const Rect one = shortOne.host.find(text("Hi")).frame();
    const Rect four = longOne.host.find(text(longGreeting)).frame();
    // Between 3.5 and 4.5 times the height of the one-line greeting means four lines, with half a
    // line to spare on either side for spacing.
    EXPECT_GT(four.height, 3.5 * one.height);
    EXPECT_LT(four.height, 4.5 * one.height) << "at most four lines";
    EXPECT_NEAR(four.x + four.width / 2, 195, 1) << "centred";

    // Comparing counts leaves the screen's other images out of it: what matters is the difference
    // of one, the mark.
    const auto marks = [](StartHost& screen) { return screen.host.findAll(kind("Image")).size(); };
    StartHost large(owner.arguments(), EnvironmentValues().with<DynamicTypeSizeKey>(DynamicTypeSize::accessibility2));
    EXPECT_EQ(marks(shortOne), marks(large) + 1) << "no mark at an accessibility size";
}

TEST(StartScreen, TheMarkIsTheLogoInTheTextColour)
{
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The mark fills a host of 40 by 40 at scale 2, so (20, 20) is its centre, where the
        // drawing must have the text colour resolved for this scheme.
        ImageHost host(View(TarvikMark{40}), {40, 40}, 2, EnvironmentValues().with<ColorSchemeKey>(scheme));
        const QImage image = host.render();
        const QColor centre = tarvik::testing::pixelAt(image, 20, 20, 2);
        const tarvik::views::Color expected = TarvikTokens::Colors::textPrimary().resolved(scheme);
        // Channels run from 0 to 1, and 0.02 is about five steps of 255, which leaves room for
        // rounding.
        EXPECT_NEAR(centre.redF(), expected.r, 0.02);
        EXPECT_NEAR(centre.blueF(), expected.b, 0.02);
        EXPECT_EQ(tarvik::testing::pixelAt(image, 12, 12, 2).alpha(), 0) << "between ring and spark";
    }
}

TEST(StartScreen, RendersLightDarkAndAtALargeTextSize)
{
    StartOwner owner;
    const std::vector<std::pair<std::string, EnvironmentValues>> looks{
        {"start-light", EnvironmentValues().with<ColorSchemeKey>(ColorScheme::light)},
        {"start-dark", EnvironmentValues().with<ColorSchemeKey>(ColorScheme::dark)},
        {"start-large", EnvironmentValues().with<DynamicTypeSizeKey>(DynamicTypeSize::accessibility3)},
    };
    // Each look gets a new host. The texts are checked as drawn before the image is written, since
    // the image itself is compared with nothing here.
    for (const auto& [name, environment] : looks) {
        StartHost screen(owner.arguments("Good evening. What shall we make?"), environment);
        tarvik::testing::expectTextsDrawn(screen.host, {"Good evening. What shall we make?", "Opus 5"});
        tarvik::testing::writeRender(screen.host, name);
    }
}

} // namespace
