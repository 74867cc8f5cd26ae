/*
 * Tests how a wish for the other mode is read out of typed text, and how the sheet that asks about
 * the switch counts down. For the sheet, a Gate places a GatePage in a TestHost and lends it two
 * counters; the test moves time on with advance(), presses buttons or hides the sheet, and then
 * reads how often each callback ran.
 */
#include "TarvikUI/ModeGate/ModeGate.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace mode_gate_tests {

TEST(ModeIntent, DetectsTheOtherModeByPlainContainment)
{
    using Intent = TarvikModeIntent;
    struct Case {
        std::string text;
        TarvikMode current;
        Intent expected;
    };
    // From plan and thinking the answer looked for is build, and from build it is plan. A match
    // inside a longer word counts, as in "rebuild", and a negation is not understood, as in "don't
    // build yet". Case is ignored for Cyrillic as well as Latin letters. In build mode the English
    // word "plan" alone is not enough, while the Russian word is. Empty text gives none in all
    // three modes.
    const Case cases[] = {
        {"Let's BUILD it", TarvikMode::plan, Intent::wantsBuild},
        {"rebuild", TarvikMode::plan, Intent::wantsBuild},
        {"don't build yet", TarvikMode::thinking, Intent::wantsBuild},
        {"do items", TarvikMode::plan, Intent::wantsBuild},
        {"plan first, then build", TarvikMode::build, Intent::none},
        {"план", TarvikMode::build, Intent::wantsPlan},
        {"план", TarvikMode::plan, Intent::none},
        {"план", TarvikMode::thinking, Intent::none},
        {"switch to thinking mode", TarvikMode::build, Intent::wantsPlan},
        {"go ahead", TarvikMode::thinking, Intent::wantsBuild},
        {"let\u2019s plan", TarvikMode::build, Intent::none},
        {"ДЕЛАЙ", TarvikMode::plan, Intent::wantsBuild},
        // The last letter typed as и with a combining breve.
        {"дела\u0438\u0306", TarvikMode::plan, Intent::wantsBuild},
        {"ПРЕДЛОЖИ ПЛАН", TarvikMode::build, Intent::wantsPlan},
        {"", TarvikMode::plan, Intent::none},
        {"", TarvikMode::build, Intent::none},
        {"", TarvikMode::thinking, Intent::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikModeIntentDetection::detect(c.text, c.current), c.expected)
            << c.text << " in " << tarvik::rawName(c.current);
}

// A sheet shown while `shown` is true, counting its callbacks.
struct GatePage {
    // This and the counters point into the Gate that made the page, which therefore has to stay
    // alive and in place while the page is in use.
    Tracked<bool>* shown;
    TarvikModeGateRequest request;
    int* switched;
    int* stayed;
    View body() const
    {
        // Read inside body, so that setting it to false later makes the page evaluate again and
        // drop the sheet.
        if (!shown->get())
            return EmptyView();
        // The pointers are copied into locals so the callbacks capture them and not this page
        // value, which may be gone when they run.
        int* onSwitch = switched;
        int* onStay = stayed;
        return View(TarvikModeGateSheet{request, [onSwitch] { ++*onSwitch; }, [onStay] { ++*onStay; }});
    }
};

// Do not copy or move a Gate: the page inside its host would still point at the members of the old
// one.
struct Gate {
    explicit Gate(int seconds, ColorScheme scheme = ColorScheme::light)
        : request(TarvikMode::plan, TarvikMode::build, "build it", seconds),
          host(View(GatePage{&shown, request, &switched, &stayed}), {390, 320},
               EnvironmentValues().with<ColorSchemeKey>(scheme))
    {}
    // Builds the expected text from the same key and number as the sheet, so the check does not
    // depend on the language in use.
    bool timerShows(int seconds) { return host.contains(text(TarvikL10n::s("mode.gate.timer", {seconds}))); }

    Tracked<bool> shown{true};
    TarvikModeGateRequest request;
    int switched = 0;
    int stayed = 0;
    // Declared last because members are set up in this order. With no seconds left the sheet
    // switches while the host is being built, and a counter declared after it would then be reset
    // to 0. It is also destroyed first, while what it points to still exists.
    TestHost host;
};

TEST(ModeGateSheet, CountsDownOneStepASecondAndSwitchesAtZero)
{
    Gate gate(3);
    EXPECT_TRUE(gate.host.contains(text(TarvikL10n::s("mode.gate.title", {tarvik::localizedName(TarvikMode::build)}))));
    EXPECT_TRUE(gate.host.contains(text(TarvikL10n::s(
        "mode.gate.body", {tarvik::localizedName(TarvikMode::plan), tarvik::localizedName(TarvikMode::build)}))));
    // Each pass covers one second as 0.9 and 0.1, so a step that came early would be caught. The
    // third pass brings the total to 3 seconds, and the switch falls on its last 0.1.
    for (const int seconds : {3, 2, 1}) {
        EXPECT_TRUE(gate.timerShows(seconds)) << seconds;
        EXPECT_EQ(gate.switched, 0) << seconds;
        gate.host.advance(0.9);
        EXPECT_TRUE(gate.timerShows(seconds)) << "not before the second is up";
        gate.host.advance(0.1);
    }
    EXPECT_EQ(gate.switched, 1);
    gate.host.advance(5);
    EXPECT_EQ(gate.switched, 1) << "the count ends with the switch";
    EXPECT_EQ(gate.stayed, 0);
}

TEST(ModeGateSheet, NoSecondsLeftSwitchesAtOnce)
{
    for (const int seconds : {0, -1}) {
        Gate gate(seconds);
        // Read straight after construction, before any time has been advanced.
        EXPECT_EQ(gate.switched, 1) << seconds;
        EXPECT_TRUE(gate.timerShows(seconds));
        gate.host.advance(3);
        EXPECT_EQ(gate.switched, 1) << seconds;
    }
}

TEST(ModeGateSheet, ButtonsAndLeavingStopTheCount)
{
    Gate stay(3);
    // Leaves two seconds on the count, so the 5 seconds after the press go well past the point
    // where it would have switched.
    stay.host.advance(1);
    stay.host.find(text(TarvikL10n::s("mode.gate.stay", {tarvik::localizedName(TarvikMode::plan)}))).tap();
    stay.host.advance(5);
    EXPECT_EQ(stay.stayed, 1);
    EXPECT_EQ(stay.switched, 0);

    Gate change(3);
    change.host.find(text(TarvikL10n::s("mode.gate.switch", {tarvik::localizedName(TarvikMode::build)}))).tap();
    change.host.advance(5);
    EXPECT_EQ(change.switched, 1) << "the countdown adds no second switch";

    Gate leave(3);
    // One step is done and the next is half way when the sheet goes. The counters can only rise,
    // so a sum of 0 means that neither callback ran.
    leave.host.advance(1.5);
    leave.shown = false;
    leave.host.advance(5);
    EXPECT_EQ(leave.switched + leave.stayed, 0) << "leaving mid-count calls nothing";
}

TEST(ModeGateSheet, RendersLightAndDark)
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Gate gate(5, scheme);
        tarvik::testing::expectTextsDrawn(gate.host, {TarvikL10n::s("mode.gate.timer", {5})});
        tarvik::testing::writeRender(gate.host, scheme == ColorScheme::light ? "mode-gate-light" : "mode-gate-dark");
    }
}

} // namespace mode_gate_tests
