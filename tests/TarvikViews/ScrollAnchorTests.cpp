/*
 * Drives programmatic scrolling of a lazy column and compares row and content frames with the
 * viewport. A reader hands its proxy out to the test while the host builds the view, so a host has
 * to exist before the proxy is used. The tests cover where an anchored row lands, how the offset
 * moves under an animation, and what the wheel does to a scroll in progress.
 */
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// Rows of uneven heights in a lazy column, each found by its index.
View unevenLazyRows(std::optional<ScrollViewProxy>* keep, int count)
{
    // The closure writes through the pointer when the content is built, so the caller's optional
    // has to outlive the host.
    return ScrollViewReader([keep, count](ScrollViewProxy proxy) -> View {
        *keep = proxy;
        return ScrollView(
            LazyVStack({.spacing = 10}, {ForEachIndexed(
                                            std::size_t(count), [](std::size_t index) { return std::to_string(index); },
                                            [](std::size_t index) -> View {
                                                // Indices divisible by 3 are 70 high and the others
                                                // 30, so a position worked out from one uniform row
                                                // height would be wrong.
                                                return Rectangle()
                                                    .frame({.width = 100, .height = index % 3 == 0 ? 70.0 : 30.0})
                                                    .id(std::to_string(index));
                                            })}));
    });
}

} // namespace

TEST(ScrollViewProxy, AnchorsLazyRowsByTheirWholeLength)
{
    struct Case {
        const char* name;
        std::string target;
        std::optional<UnitPoint> anchor;
    };
    // Row 60 is 70 points high; its edges must land on the edges of the viewport.
    const Case cases[] = {
        {"bottom", "60", UnitPoint::bottom()},
        {"top", "60", UnitPoint::top()},
        {"centre", "60", UnitPoint::center()},
        {"least scrolling", "60", std::nullopt},
    };
    for (const auto& entry : cases) {
        std::optional<ScrollViewProxy> proxy;
        TestHost host(unevenLazyRows(&proxy, 100), {300, 300});
        // The column starts at its top, and row 60 begins 3200 points down, well outside the
        // 300-point viewport, so the request concerns a row far from those on screen.
        proxy->scrollTo(entry.target, entry.anchor);
        host.frame();
        const Rect viewport = host.find(kind("ScrollView")).frame();
        const Rect row = host.find(id(entry.target)).frame();
        EXPECT_EQ(row.height, 70) << entry.name;
        // Without an anchor the row comes up from below and scrolling stops as soon as it is
        // whole, which puts its bottom edge on the viewport's, as the bottom anchor does.
        if (!entry.anchor || entry.anchor->y == 1)
            EXPECT_NEAR(row.maxY(), viewport.maxY(), 0.5) << entry.name;
        else if (entry.anchor->y == 0)
            EXPECT_NEAR(row.minY(), viewport.minY(), 0.5) << entry.name;
        else
            EXPECT_NEAR(row.midY(), viewport.midY(), 0.5) << entry.name;
    }
}

TEST(ScrollViewProxy, ScrollsOverTimeWhenAskedInsideAnAnimation)
{
    struct Case {
        const char* name;
        std::optional<Animation> animation;
        double atStart; // fraction of the way drawn right after the request
        double halfway; // after half a second
    };
    const Case cases[] = {
        {"outside an animation it jumps", std::nullopt, 1, 1},
        {"eased over a second", Animation::easeInOut(1), 0, 0.5},
        {"linear over two seconds", Animation::linear(2), 0, 0.25},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        std::optional<ScrollViewProxy> proxy;
        TestHost host(unevenLazyRows(&proxy, 100), {300, 300});
        const Rect viewport = host.find(kind("ScrollView")).frame();
        // How far the content's top edge lies above the viewport's: 0 before scrolling, growing as
        // the column moves up.
        auto offset = [&] { return viewport.y - host.find(kind("LazyVStack")).frame().y; };
        withAnimation(entry.animation, [&] { proxy->scrollTo("60", UnitPoint::top()); });
        host.frame();
        // 1400 + 1200 + 600 = 3200 points.
        const double end = 20 * 70 + 40 * 30 + 60 * 10; // rows 0…59: a third 70 high, the rest 30, 10 apart
        EXPECT_NEAR(offset(), entry.atStart * end, 0.5);
        // Half a second is the midpoint of the one-second ease, which is symmetric, so 1600
        // points; it is a quarter of the two-second linear run, so 800.
        host.advance(0.5);
        EXPECT_NEAR(offset(), entry.halfway * end, 0.5);
        // 2.5 seconds have now passed in total, longer than the longest animation in the table.
        host.advance(2);
        EXPECT_NEAR(offset(), end, 0.5);
        EXPECT_NEAR(host.find(id("60")).frame().minY(), viewport.minY(), 0.5);
        EXPECT_FALSE(host.isAnimating());
    }
}

TEST(ScrollViewProxy, TheWheelStopsAnAnimatedScrollWhereItIsDrawn)
{
    std::optional<ScrollViewProxy> proxy;
    TestHost host(unevenLazyRows(&proxy, 100), {300, 300});
    const Rect viewport = host.find(kind("ScrollView")).frame();
    auto offset = [&] { return viewport.y - host.find(kind("LazyVStack")).frame().y; };
    withAnimation(Animation::linear(1), [&] { proxy->scrollTo("60", UnitPoint::top()); });
    host.advance(0.5);
    const double halfway = offset();
    // Makes sure the scroll is under way; if nothing had moved, the checks below would say nothing
    // about interrupting it.
    ASSERT_GT(halfway, 100);
    host.find(kind("ScrollView")).scroll(0, 10);
    EXPECT_NEAR(offset(), halfway + 10, 0.5);
    // A full second more would have carried a running animation to its end at 3200, so an
    // unchanged offset shows that the wheel cancelled it.
    host.advance(1);
    EXPECT_NEAR(offset(), halfway + 10, 0.5);
}
