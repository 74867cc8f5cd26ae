/*
 * Checks the sliding drawer in two ways: its geometry and decision functions are called directly
 * with numbers, and a complete drawer runs in a simulated host driven by pointer, keys and clock.
 * The owner view publishes its open binding through a shared pointer, so a test can flip the flag
 * or read what a gesture did to it. The host wrapper swaps the global haptic player for a counter
 * while it lives and puts the former one back at the end. Hosted tests act, let time pass until
 * the motion ends, then read flag, position and ticks.
 */
#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/Sidebar/Drawer.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tarvik::testing {

using namespace tarvik::views;

TEST(TarvikDrawer, WorksOutItsGeometryAndDecisions)
{
    // 430 is 86 percent of the 500-point container. The hosted tests use the same container, and
    // progress() divides by this number.
    EXPECT_DOUBLE_EQ(TarvikDrawer::drawerWidth(500), 430);
    EXPECT_DOUBLE_EQ(TarvikDrawer::easedProgress(0.5, false), 0.475);
    for (const double p : {0.0, 0.3, 0.5, 1.0})
        EXPECT_DOUBLE_EQ(TarvikDrawer::easedProgress(p, true), p);
    // Below 0 the value is cut to 0. Above 1 the excess is damped to 15 percent: 1.3 exceeds by
    // 0.3, which leaves 0.045 and so 1.045. With reduced motion it stops at 1.
    const struct {
        double x;
        bool reduceMotion;
        double banded;
    } bands[] = {{-0.1, false, 0}, {0.5, false, 0.5}, {1.3, false, 1.045}, {-0.1, true, 0}, {1.3, true, 1}};
    for (const auto& band : bands)
        EXPECT_NEAR(TarvikDrawer::rubberBanded(band.x, band.reduceMotion), band.banded, 1e-12) << band.x;
    // A projection above 250 opens and one of -250 or less closes, whatever the ratio. In between
    // the ratio decides: an edge drag needs more than 0.4 to open, a close drag stays open while
    // its ratio is above -0.5. The rows sit on both sides of each limit, so a changed comparison
    // sign shows up here.
    const struct {
        double projection;
        double ratio;
        bool edgeOpens;
        bool closeOpens;
    } decisions[] = {
        {251, 0, true, true},  {250, 0, false, true}, {-250, 0.9, false, false}, {-251, 0.9, false, false},
        {0, 0.4, false, true}, {0, 0.41, true, true}, {0, -0.5, false, false},   {0, -0.49, false, true},
    };
    for (const auto& decision : decisions) {
        SCOPED_TRACE(std::to_string(decision.projection) + " " + std::to_string(decision.ratio));
        EXPECT_EQ(TarvikDrawer::edgeDragOpens(decision.projection, decision.ratio), decision.edgeOpens);
        EXPECT_EQ(TarvikDrawer::closeDragOpens(decision.projection, decision.ratio), decision.closeOpens);
    }
    // The band between 0.3 and 0.4 ticks once per real crossing.
    bool crossed = false;
    std::vector<bool> ticks;
    // 0.35 starts uncrossed and stays silent, and 0.41 crosses with a tick. Going back to 0.35
    // keeps the crossed state, 0.29 leaves it with a tick, 0.31 is silent again and 0.41 ticks
    // once more. The state must be fed back each round for this to work.
    for (const double p : {0.35, 0.41, 0.35, 0.29, 0.31, 0.41}) {
        const auto threshold = TarvikDrawer::trackSwipeThreshold(crossed, p);
        crossed = threshold.crossed;
        ticks.push_back(threshold.ticks);
    }
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, true, false, true}));
}

namespace {

// An owner of the open flag, with a screen that says whether its glass is forced opaque and has a
// button in its leading strip, and a drawer with a button of its own.
struct DrawerOwner {
    // Filled in by body, so the test holds the live binding of the view's own state.
    std::shared_ptr<Binding<bool>> flag;
    std::shared_ptr<int> screenTaps;
    bool initiallyOpen = false;

    View body(ViewContext& context) const
    {
        const auto open = context.state<bool>("open", initiallyOpen);
        *flag = open;
        const auto taps = screenTaps;
        return TarvikDrawer(
            open, [taps] { return View(ScreenProbe{taps}); },
            [] {
                // The unlimited width makes the tagged frame span the drawer, so its x is the
                // drawer's left edge.
                return View(VStack({Text("Drawer"), Spacer()})).frame({.maxWidth = infinity}).id("drawer");
            });
    }

    struct ScreenProbe {
        std::shared_ptr<int> taps;
        View body(ViewContext& context) const
        {
            const auto taps = this->taps;
            // Trailing alignment puts the button at the right edge, in the 70 points that an open
            // 430-point drawer leaves free of a 500-point screen. A tap at x 480 therefore shows
            // whether the screen or the drawer takes it.
            return ZStack(
                {View(Color::white), Text(context.env<TarvikForceOpaqueGlassKey>() ? "opaque" : "glass"),
                 Button([taps] { ++*taps; }, Text("Screen button"))
                     .frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::trailing})});
        }
    };
};

class DrawerHost {
public:
    explicit DrawerHost(bool open = false, EnvironmentValues environment = {})
    {
        // Installed before the TestHost is built, so a tick during the first evaluation would
        // count too. The player holds its own reference to the counter. Since the sink is global,
        // hosts whose lives overlap must end in the reverse order of their creation.
        m_previous = HapticSink::install([ticks = m_ticks](const SensoryFeedback& played) {
            EXPECT_EQ(played, (SensoryFeedback{SensoryFeedback::Kind::impact, SensoryFeedback::Weight::light, 0.85}));
            ++*ticks;
        });
        host = std::make_unique<TestHost>(DrawerOwner{flag, screenTaps, open}, Size{500, 800}, std::move(environment));
    }
    ~DrawerHost() { HapticSink::install(m_previous); }

    // With the drawer closed x is -430, which progress() turns into 0; at x 0 it gives 1.
    double drawerX() { return host->find(id("drawer")).frame().x; }
    // The drawer's progress from where it stands: (progress − 1) × width.
    double progress() { return drawerX() / 430 + 1; }
    int ticks() const { return *m_ticks; }
    bool opaque() { return host->contains(text("opaque")); }
    // A slow drag from `from` in steps of 10 points, a second apart, released where it ends.
    void slowDrag(Point from, double dx, double dy = 0)
    {
        host->pointerDown(from);
        // The longer axis sets the step count: 193.5 points make 20 steps. A drag of no length
        // makes none, so nothing is divided by zero.
        const int steps = static_cast<int>(std::ceil(std::max(std::abs(dx), std::abs(dy)) / 10));
        for (int step = 1; step <= steps; ++step) {
            // A second for each step of at most 10 points keeps the speed low, so the distance
            // decides and not a flick.
            host->advance(1);
            host->pointerDrag({from.x + dx * step / steps, from.y + dy * step / steps});
        }
        host->pointerUp({from.x + dx, from.y + dy});
    }
    void settle() { host->advance(3); }

    // Holds a constant binding until the owner's first evaluation overwrites it with the real one.
    std::shared_ptr<Binding<bool>> flag = std::make_shared<Binding<bool>>(Binding<bool>::constant(false));
    std::shared_ptr<int> screenTaps = std::make_shared<int>(0);
    std::unique_ptr<TestHost> host;

private:
    std::shared_ptr<int> m_ticks = std::make_shared<int>(0);
    HapticSink::Player m_previous;
};

} // namespace

TEST(TarvikDrawer, OpensAndClosesFromTheFlagWithOneTickAndOpaqueGlassOnlyWhileMoving)
{
    {
        DrawerHost drawer(true);
        EXPECT_DOUBLE_EQ(drawer.progress(), 1);
        EXPECT_EQ(drawer.ticks(), 0);
        EXPECT_FALSE(drawer.host->isAnimating());
    }
    DrawerHost drawer;
    EXPECT_DOUBLE_EQ(drawer.progress(), 0);
    EXPECT_FALSE(drawer.opaque());
    drawer.flag->set(true);
    // After 0.1 seconds the frame already reads as fully open while the animation still runs.
    // Position therefore can't tell whether the motion is over; isAnimating and the opaque glass
    // can.
    drawer.host->advance(0.05);
    drawer.host->advance(0.05);
    EXPECT_TRUE(drawer.opaque());
    EXPECT_TRUE(drawer.host->isAnimating());
    EXPECT_DOUBLE_EQ(drawer.progress(), 1);
    // A second settle takes over the running one; the screen stays opaque until it completes.
    drawer.flag->set(false);
    drawer.host->advance(0.1);
    EXPECT_TRUE(drawer.opaque());
    drawer.settle();
    EXPECT_NEAR(drawer.progress(), 0, 1e-6);
    EXPECT_FALSE(drawer.opaque());
    // One tick for opening and one for closing, although the second motion interrupted the first.
    EXPECT_EQ(drawer.ticks(), 2);
}

TEST(TarvikDrawer, EdgeDragsDecideByFlickOrByHowFarTheyWent)
{
    // A drag the edge accepts ticks once even when it falls back, as at 35 percent; reaching 0.4
    // adds a second tick. Exactly 40 percent gets both ticks yet ends closed, because opening
    // needs more than 0.4. Leftward and mostly vertical drags are not accepted and stay silent.
    const struct {
        const char* name;
        double dx;
        double dy;
        bool opens;
        int ticks;
    } drags[] = {
        {"leftward", -120, 0, false, 0},
        {"more vertical than horizontal", 40, 120, false, 0},
        {"to 45 percent", 0.45 * 430, 0, true, 2},
        {"to exactly 40 percent", 0.40 * 430, 0, false, 2},
        {"to 35 percent", 0.35 * 430, 0, false, 1},
    };
    for (const auto& drag : drags) {
        SCOPED_TRACE(drag.name);
        DrawerHost drawer;
        drawer.slowDrag({10, 400}, drag.dx, drag.dy);
        drawer.settle();
        EXPECT_EQ(drawer.flag->get(), drag.opens);
        EXPECT_NEAR(drawer.progress(), drag.opens ? 1 : 0, 1e-6);
        EXPECT_EQ(drawer.ticks(), drag.ticks);
    }
    DrawerHost flick;
    flick.host->pointerDown({10, 400});
    // 20 points in 0.01 seconds is 2000 points a second, while the distance is under 5 percent of
    // the width. Only the flick rule can open the drawer here.
    flick.host->advance(0.01);
    flick.host->pointerDrag({30, 400});
    flick.host->pointerUp({30, 400});
    flick.settle();
    EXPECT_TRUE(flick.flag->get());
}

TEST(TarvikDrawer, CloseDragsBandPastOpenAndCloseFromHalfway)
{
    {
        DrawerHost drawer(true);
        drawer.host->pointerDown({100, 400});
        drawer.host->advance(1);
        // 129 points to the right of fully open is a raw progress of 1.3, which the banding shows
        // as 1.045.
        drawer.host->pointerDrag({100 + 0.3 * 430, 400});
        EXPECT_NEAR(drawer.progress(), 1.045, 1e-6);
        drawer.host->advance(1);
        drawer.host->pointerUp({100 + 0.3 * 430, 400});
        drawer.settle();
        EXPECT_TRUE(drawer.flag->get());
    }
    {
        EnvironmentValues reduced;
        reduced = reduced.with<ReduceMotionKey>(true);
        DrawerHost drawer(true, reduced);
        drawer.host->pointerDown({100, 400});
        drawer.host->advance(1);
        drawer.host->pointerDrag({100 + 0.3 * 430, 400});
        EXPECT_NEAR(drawer.progress(), 1, 1e-6);
        drawer.host->pointerUp({100 + 0.3 * 430, 400});
    }
    DrawerHost drawer(true);
    // Exactly half the width to the left gives a ratio of -0.5, the first value that closes.
    drawer.slowDrag({300, 400}, -0.5 * 430);
    drawer.settle();
    EXPECT_FALSE(drawer.flag->get());
    EXPECT_NEAR(drawer.progress(), 0, 1e-6);
}

TEST(TarvikDrawer, TheSliverEscapeAndTheEscapeGestureClose)
{
    {
        DrawerHost drawer;
        drawer.host->tap({480, 400});
        EXPECT_EQ(*drawer.screenTaps, 1); // closed: the screen takes the tap
        // Escape on a closed drawer must neither change the flag nor tick.
        drawer.host->press(Key::escape);
        EXPECT_FALSE(drawer.flag->get());
        EXPECT_EQ(drawer.ticks(), 0);
    }
    const std::function<void(DrawerHost&)> closers[] = {
        [](DrawerHost& drawer) {
            drawer.host->tap({480, 400});
        },
        [](DrawerHost& drawer) { drawer.host->press(Key::escape); },
        [](DrawerHost& drawer) { drawer.host->find(text("Drawer")).accessibilityEscape(); },
    };
    for (const auto& close : closers) {
        DrawerHost drawer(true);
        close(drawer);
        drawer.settle();
        EXPECT_FALSE(drawer.flag->get());
        EXPECT_EQ(drawer.ticks(), 1);
        // The tap that closes the drawer must not also reach the screen button beneath it.
        EXPECT_EQ(*drawer.screenTaps, 0);
    }
}

TEST(TarvikDrawer, WithHapticsOffNothingTicks)
{
    EnvironmentValues quiet;
    quiet = quiet.with<TarvikHapticsEnabledKey>(false);
    DrawerHost drawer(false, quiet);
    // The same drag ticks twice with haptics on, and here it must still open the drawer.
    drawer.slowDrag({10, 400}, 0.45 * 430);
    drawer.settle();
    EXPECT_TRUE(drawer.flag->get());
    drawer.host->press(Key::escape);
    drawer.settle();
    EXPECT_EQ(drawer.ticks(), 0);
}

} // namespace tarvik::testing
