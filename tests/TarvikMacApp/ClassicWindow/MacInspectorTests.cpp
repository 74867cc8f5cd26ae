/*
 * Checks the inspector's pairing panel by writing link states into the model and looking at what
 * the view then shows. One host usually lives through several states: a test assigns the model's
 * link, calls frame() so the view takes it up, and searches the texts. Taps go the other way, from
 * a button into the model, where the link and the pairing code are read back with peek(). The last
 * test writes images for a person to look at.
 */
#include "ClassicTesting.hpp"

#include "TarvikMacApp/ClassicWindow/MacInspector.hpp"
#include "TarvikViews/PixelTesting.hpp"

using namespace tarvik::views;
namespace views = tarvik::views;

class MacInspectorTest : public classic_testing::ClassicFixture {
protected:
    // The settings travel in the environment and not in the view. The host's view holds a raw
    // model pointer, so a host must be gone before TearDown resets the model; a local in the test
    // body is.
    std::unique_ptr<TestHost> inspector(TarvikMacSettings settings = {})
    {
        return std::make_unique<TestHost>(View(TarvikMacInspector{model.get()}), Size{250, 700},
                                          EnvironmentValues{}.with<TarvikMacSettingsKey>(settings));
    }
};

TEST_F(MacInspectorTest, ThePairingPanelShowsEachStateWithItsOneAction)
{
    struct Case {
        const char* name;
        TarvikLinkState state;
        std::vector<std::string> texts;
        // Nullopt means that none of the four buttons may show.
        std::optional<std::string> button;
    };
    const Case cases[] = {
        {"idle",
         TarvikLinkState::idle(),
         {"Open ViruviRedaro on your phone, then start pairing here."},
         "Pair a phone"},
        {"waiting",
         TarvikLinkState::waiting("ABCD-EFGH"),
         {"ABCD-EFGH", "Type this on your phone — on this network or anywhere else. It stops listening after three "
                       "wrong tries."},
         "Stop"},
        {"connecting", TarvikLinkState::connecting(), {"Connecting…"}, std::nullopt},
        {"connected",
         TarvikLinkState::connected("Ada's phone"),
         {"Ada's phone", "Connected. It sees this project's system and can ask for a build."},
         "Disconnect"},
        {"failed with an empty reason", TarvikLinkState::failed(""), {}, "Try again"},
    };
    // All cases share one host, so a text or button left over from the state before would be
    // caught.
    const auto host = inspector();
    EXPECT_TRUE(host->contains(views::text("TEAM")));
    for (const auto& entry : cases) {
        model->link = entry.state;
        host->frame();
        EXPECT_TRUE(host->contains(views::text("YOUR PHONE"))) << entry.name;
        for (const auto& text : entry.texts)
            EXPECT_TRUE(host->contains(views::text(text))) << entry.name << ": " << text;
        // An empty optional equals no string, so "connecting" expects all four labels to be
        // absent, while "waiting" expects "Stop" and the absence of the other three.
        for (const char* button : {"Pair a phone", "Stop", "Disconnect", "Try again"})
            EXPECT_EQ(host->contains(views::text(button)), entry.button == button) << entry.name << ": " << button;
    }
}

// With no agent rows to fill the column, a narrow pairing state must not pull the texts towards
// its middle: the headings stay put as the state changes.
TEST_F(MacInspectorTest, TheTextsKeepToTheLeadingInsetInEveryPairingState)
{
    // Agent rows could fill the column's width and hide a shift of the texts, so the team has to
    // be empty for this check to mean anything.
    ASSERT_TRUE(model->team.peek()->members.peek().empty());
    const auto host = inspector();
    for (const auto& state : {TarvikLinkState::idle(), TarvikLinkState::waiting("ABCD-EFGH"),
                              TarvikLinkState::connecting(), TarvikLinkState::connected("Ada's phone")}) {
        model->link = state;
        host->frame();
        for (const char* heading : {"TEAM", "YOUR PHONE"})
            EXPECT_EQ(host->find(views::text(heading)).frame().x, 16) << state.text() << ": " << heading;
    }
}

TEST_F(MacInspectorTest, StopShowsIdleAtOnceAndTryAgainStartsWithANewCode)
{
    const auto host = inspector();
    host->find(views::text("Pair a phone")).tap();
    ASSERT_TRUE(model->pairingCode.peek());
    // A copy, because Stop clears the model's code and the comparison after "Try again" still
    // needs the old one.
    const auto first = *model->pairingCode.peek();
    // The state is set by hand, so the Stop button appears without a link having to report
    // anything.
    model->link = TarvikLinkState::waiting(first.display());
    host->frame();
    host->find(views::text("Stop")).tap();
    host->frame();
    // Stop has to reset both halves of pairing: the link state that the panel shows and the code
    // held by the model.
    EXPECT_EQ(model->link.peek(), TarvikLinkState::idle());
    EXPECT_TRUE(host->contains(views::text("Pair a phone")));
    EXPECT_FALSE(model->pairingCode.peek());

    model->link = TarvikLinkState::failed("too many attempts");
    host->frame();
    host->find(views::text("Try again")).tap();
    ASSERT_TRUE(model->pairingCode.peek());
    EXPECT_NE(*model->pairingCode.peek(), first);
    // Ends the pairing that "Try again" began, so that it is not left running when the model is
    // destroyed.
    model->stopPairing();
}

TEST_F(MacInspectorTest, RendersForALook)
{
    for (const auto theme : {TarvikMacTheme::Case::light, TarvikMacTheme::Case::dark}) {
        TarvikMacSettings settings;
        settings.theme = theme;
        // The dark pass changes the font along with the theme, so two passes cover both settings.
        settings.font.family = theme == TarvikMacTheme::Case::dark ? "DejaVu Serif" : "";
        const std::string name = theme == TarvikMacTheme::Case::dark ? "dark-serif" : "light";
        for (const auto& [state, label] :
             {std::pair{TarvikLinkState::waiting("ABCD-EFGH"), "waiting"},
              std::pair{TarvikLinkState::failed("The relay could not be reached."), "failed"},
              std::pair{TarvikLinkState::connected("Ada's phone"), "connected"}}) {
            model->link = state;
            // The link is set before the host is built, so the new host starts in the right state.
            const auto host = inspector(settings);
            // Two themes and three states give six images, with names such as
            // "classic-inspector-waiting-dark-serif".
            tarvik::testing::writeRender(*host, "classic-inspector-" + std::string(label) + "-" + name);
            tarvik::testing::expectTextsDrawn(*host, {"YOUR PHONE"});
        }
    }
}
