#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/Internal/Graph/Primitives.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

using namespace tarvik::views;

TEST(Animation, CurvesAndSpringsAsValues)
{
    struct Case {
        const char* name;
        Animation animation;
        double t;
        double low, high;
    };
    std::vector<Case> cases = {
        {"linear halfway", Animation::linear(1), 0.5, 0.5, 0.5},
        {"ease in out is symmetric at the middle", Animation::easeInOut(1), 0.5, 0.499, 0.501},
        {"ease out is ahead early", Animation::easeOut(1), 0.25, 0.35, 0.6},
        {"ease in is behind early", Animation::easeIn(1), 0.25, 0.0, 0.15},
        {"a bouncy spring overshoots", Animation::spring(0.5, 0.3), 0.3, 1.05, 1.8},
        {"a critically damped spring never overshoots", Animation::spring(0.5, 1.0), 0.3, 0.5, 1.0},
        {"springs settle", Animation::spring(0.3, 0.7), 5, 0.999, 1.001},
        {"interpolating spring by its physics", Animation::interpolatingSpring(1, 100, 10), 0.2, 0.4, 1.2},
        {"delay holds the start", Animation::linear(1).delay(0.5), 0.25, 0, 0},
        {"repeat forever without reversing restarts", Animation::linear(1).repeatForever(false), 1.25, 0.25, 0.25},
        {"repeat forever with reversing comes back", Animation::linear(1).repeatForever(true), 1.25, 0.75, 0.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double p = c.animation.progress(c.t);
        EXPECT_GE(p, c.low - 1e-9);
        EXPECT_LE(p, c.high + 1e-9);
    }
    EXPECT_FALSE(Animation::linear(1).repeatForever().isFinished(1000));
    EXPECT_TRUE(Animation::spring(0.3, 0.8).isFinished(10));
    // The spring's value follows the damped oscillator: an underdamped one crosses its target.
    auto spring = Animation::spring(1, 0.2);
    bool crossed = false;
    for (double t = 0; t < 2; t += 0.01)
        crossed = crossed || spring.progress(t) > 1;
    EXPECT_TRUE(crossed);
}

namespace {

struct Mover {
    Tracked<double>* x;
    View body() const
    {
        return ZStack({.alignment = Alignment::topLeading},
                      {View(Color::white),
                       Rectangle().fill(Color::red).frame({.width = 10, .height = 10}).offset(x->get(), 0)})
            .frame({.width = 200, .height = 20});
    }
};

// Leftmost red column in the middle row.
int redAt(const QImage& image)
{
    for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, 5);
        if (c.red() > 200 && c.green() < 60)
            return x;
    }
    return -1;
}

} // namespace

TEST(Animation, ChangesMadeWithAnimationMoveAgainstTheFrameClock)
{
    Tracked<double> x{0.0};
    TestHost host(Mover{&x}, {200, 20});
    EXPECT_EQ(redAt(host.render()), 0);

    withAnimation(Animation::linear(1), [&] { x = 100.0; });
    host.frame();
    EXPECT_EQ(redAt(host.render()), 0); // the clock has not moved yet
    host.advance(0.5);
    EXPECT_NEAR(redAt(host.render()), 50, 1);
    host.advance(0.6);
    EXPECT_EQ(redAt(host.render()), 100);
    EXPECT_FALSE(host.isAnimating());

    x = 20.0; // without an animation the change is immediate
    host.frame();
    EXPECT_EQ(redAt(host.render()), 20);
}

// Every node that moved under an animation (a whole screen rising into place) would otherwise keep
// what it animated with for its life.
TEST(Animation, AMoveThatArrivedLeavesNothingOnItsNodesAndTheNextMoveStillAnimates)
{
    Tracked<double> x{0.0};
    TestHost host(Mover{&x}, {200, 20});
    host.render();
    // The nodes that keep where their frame moves from and to.
    const auto nodesMoving = [&] {
        int count = 0;
        tarvik::views::detail::forEachNode(*host.find(kind("ZStack")).node(), [&](tarvik::views::detail::Node& node) {
            count += int(node.channels.count("x"));
        });
        return count;
    };
    for (const double target : {100.0, 0.0}) {
        SCOPED_TRACE(target);
        withAnimation(Animation::linear(1), [&] { x = target; });
        host.frame();
        host.advance(0.5);
        EXPECT_NEAR(redAt(host.render()), 50, 1);
        EXPECT_GT(nodesMoving(), 0);
        host.advance(0.6);
        EXPECT_EQ(redAt(host.render()), target);
        EXPECT_EQ(nodesMoving(), 0);
    }
}

TEST(Animation, AnimationModifierAnimatesWhenItsValueChanges)
{
    struct Fader {
        Tracked<bool>* on;
        View body() const
        {
            bool v = on->get();
            return ZStack({View(Color::white), View(Color::red).opacity(v ? 1 : 0).animation(Animation::linear(1), v)})
                .frame({.width = 20, .height = 20});
        }
    };
    Tracked<bool> on{false};
    TestHost host(Fader{&on}, {20, 20});
    on = true;
    host.frame();
    host.advance(0.5);
    QColor half = host.render().pixelColor(10, 10);
    EXPECT_NEAR(half.green(), 128, 20); // halfway between white and red
    host.advance(1);
    EXPECT_LT(host.render().pixelColor(10, 10).green(), 10);
}

TEST(Animation, OpacityTransitionFadesInsertionsAndRemovals)
{
    struct Root {
        Tracked<bool>* shown;
        View body() const
        {
            return ZStack({View(Color::white),
                           If(shown->get(), View(Color::red).transition(Transition::opacityTransition()))})
                .frame({.width = 20, .height = 20});
        }
    };
    Tracked<bool> shown{false};
    TestHost host(Root{&shown}, {20, 20});
    withAnimation(Animation::linear(1), [&] { shown = true; });
    host.frame();
    host.advance(0.5);
    EXPECT_NEAR(host.render().pixelColor(10, 10).green(), 128, 25);
    host.advance(1);
    EXPECT_LT(host.render().pixelColor(10, 10).green(), 10);

    withAnimation(Animation::linear(1), [&] { shown = false; });
    host.frame();
    host.advance(0.5);
    EXPECT_NEAR(host.render().pixelColor(10, 10).green(), 128, 25); // still fading out
    host.advance(1);
    EXPECT_GT(host.render().pixelColor(10, 10).green(), 245);
}

// A red square that breathes from the moment it comes on screen, as a bar of unknown progress does.
View breathing(const Binding<bool>& phase)
{
    return Rectangle()
        .fill(Color::red)
        .frame({.width = 10, .height = 10})
        .opacity(phase.get() ? 0.2 : 1)
        .onAppear([phase] { withAnimation(Animation::linear(1).repeatForever(), [&] { phase.set(true); }); });
}

// A breathing square that keeps its phase itself.
struct Breather {
    View body(ViewContext& context) const { return breathing(context.state<bool>("phase", false)); }
};

// Blue rows with a breathing square over them from the second row on; the square keeps its own
// phase, or the feed keeps it for the square.
struct BreathingFeed {
    Tracked<int>* rows;
    bool feedKeepsThePhase;
    View body(ViewContext& context) const
    {
        const int count = rows->get();
        const View square = feedKeepsThePhase ? breathing(context.state<bool>("phase", false)) : View(Breather{});
        return VStack(
                   {.alignment = HorizontalAlignment::leading, .spacing = 0},
                   {If(count > 1, square), Rectangle().fill(Color::blue).frame({.width = 10, .height = 10.0 * count})})
            .frame({.width = 20, .height = 60, .alignment = Alignment::topLeading});
    }
};

TEST(Animation, ARepeatingChangeMovesOnlyWhatItChanged)
{
    for (const bool feedKeepsThePhase : {false, true}) {
        SCOPED_TRACE(feedKeepsThePhase ? "the feed keeps the phase" : "the square keeps its phase");
        Tracked<int> rows{1};
        TestHost host(BreathingFeed{&rows, feedKeepsThePhase}, {20, 60});
        // The square comes on screen in the same update as the rows grow, as a bar of unknown
        // progress does while a reply streams: the rows take their new place and height at once
        // and stay fully drawn through the square's cycles.
        rows = 2;
        host.frame();
        for (const double step : {0.25, 0.25, 0.25, 0.5, 0.5}) {
            host.advance(step);
            const QImage image = host.render();
            int blue = 0;
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(5, y);
                blue += pixel.blue() > 128 && pixel.red() < 128 ? 1 : 0;
            }
            EXPECT_EQ(blue, 20) << "the rows keep the height of two";
            EXPECT_EQ(image.pixelColor(5, 15).blue(), 255) << "the rows are drawn at full opacity";
            EXPECT_LT(image.pixelColor(5, 5).green(), 250) << "the square breathes";
        }
    }
}

TEST(Animation, TimersFireWhenTheClockPassesThem)
{
    struct Delayed {
        View body(ViewContext& ctx) const
        {
            auto text = ctx.state<std::string>("text", "first");
            return Text(text.get()).onAppear([ctx, text]() mutable {
                ctx.schedule(0.38, [text] { text.set("second"); });
            });
        }
    };
    TestHost host(Delayed{});
    host.advance(0.3);
    EXPECT_TRUE(host.contains(text("first")));
    host.advance(0.1);
    EXPECT_TRUE(host.contains(text("second")));
}

TEST(Animation, AnEdgeTransitionMovesInByTheViewsOwnSize)
{
    struct Root {
        Tracked<bool>* shown;
        Edge edge;
        View body() const
        {
            return ZStack({View(Color::white),
                           If(shown->get(),
                              View(Color::red).frame({.width = 20, .height = 20}).transition(Transition::move(edge)))})
                .frame({.width = 60, .height = 60});
        }
    };
    struct Case {
        const char* name;
        Edge edge;
        Point direction; // towards the edge it comes from
    };
    const Case cases[] = {
        {"top", Edge::top, {0, -1}},
        {"bottom", Edge::bottom, {0, 1}},
        {"leading", Edge::leading, {-1, 0}},
        {"trailing", Edge::trailing, {1, 0}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        Tracked<bool> shown{false};
        TestHost host(Root{&shown, entry.edge}, {60, 60});
        withAnimation(Animation::linear(1), [&] { shown = true; });
        host.frame();
        host.advance(0.5);
        // Halfway in, the 20-point square is 10 points short of the centre, towards its edge.
        auto green = [&](double along) {
            return host.render()
                .pixelColor(int(30 + entry.direction.x * along), int(30 + entry.direction.y * along))
                .green();
        };
        EXPECT_LT(green(18), 10);
        EXPECT_GT(green(-5), 245);
        host.advance(1);
        EXPECT_LT(green(-5), 10);
        EXPECT_GT(green(18), 245);
    }
}
