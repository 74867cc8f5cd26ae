/*
 * Checks how a flow row places boxes of known size and how large it reports itself to be. A helper
 * lays the row out in a test host, under a given width or an open one, and returns frames that a
 * table of cases is compared with. A second test puts the row in a horizontal scroll view, where
 * the proposed width has no limit.
 */
#include "TarvikMacApp/MacChrome/FlowRow.hpp"

#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"
#include "TarvikViews/ViewsTesting.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
namespace views = tarvik::views;

namespace flow_row_tests {

struct Measured {
    Rect bounds;
    // Relative to the row's own corner, so expectations don't depend on where the host puts the
    // row.
    std::vector<Rect> items;
};

// The row of boxes under a proposed width (none: left open), as laid out by a host.
Measured measure(std::optional<double> width, const std::vector<Size>& sizes)
{
    std::vector<View> items;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        items.push_back(tarvik::testing::box(sizes[i].width, sizes[i].height, "flow" + std::to_string(i)));
    View flow = FlowRow(6)(std::move(items)).id("flow");
    // With a width, only the height is left to the row's ideal, so wrapping happens at that width.
    // Without one, both directions are ideal and nothing forces a wrap.
    flow = width ? flow.frame({.width = *width}).fixedSize(false, true) : flow.fixedSize();
    TestHost host(flow, {800, 600});
    Measured measured{host.find(views::id("flow")).frame(), {}};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const Rect item = host.find(views::id("flow" + std::to_string(i))).frame();
        measured.items.push_back({item.x - measured.bounds.x, item.y - measured.bounds.y, item.width, item.height});
    }
    return measured;
}

} // namespace flow_row_tests

TEST(ClassicFlowRow, WrapsChildrenAtTheirIdealSizes)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<Size> items;
        std::vector<Rect> placed;
        Size size;
    };
    // The gap is 6. At width 100, 40 + 6 + 54 ends exactly at the edge and stays, while 40 + 6 +
    // 55 is 101 and wraps to y = 10 + 6 = 16. An open width also counts the gap after the last
    // child: 40 + 6 + 50 + 6 + 60 + 6 = 168. A given width is reported as it is, even when a child
    // sticks out.
    const Case cases[] = {
        {"open width counts a gap after every child",
         std::nullopt,
         {{40, 10}, {50, 20}, {60, 15}},
         {{0, 0, 40, 10}, {46, 0, 50, 20}, {102, 0, 60, 15}},
         {168, 20}},
        {"ending exactly at the edge stays", 100, {{40, 10}, {54, 10}}, {{0, 0, 40, 10}, {46, 0, 54, 10}}, {100, 10}},
        {"one point over wraps", 100, {{40, 10}, {55, 10}}, {{0, 0, 40, 10}, {0, 16, 55, 10}}, {100, 26}},
        {"wider than the row is never shrunk", 30, {{80, 10}}, {{0, 0, 80, 10}}, {30, 10}},
        {"a row is as high as its tallest",
         50,
         {{20, 20}, {20, 28}, {20, 5}},
         {{0, 0, 20, 20}, {26, 0, 20, 28}, {0, 34, 20, 5}},
         {50, 39}},
        {"zero width: each child after the first on its own row",
         0,
         {{10, 10}, {10, 10}, {10, 10}},
         {{0, 0, 10, 10}, {0, 16, 10, 10}, {0, 32, 10, 10}},
         {0, 42}},
        {"no children, proposed", 120, {}, {}, {120, 0}},
        {"no children, open", std::nullopt, {}, {}, {0, 0}},
    };
    for (const auto& entry : cases) {
        const auto measured = flow_row_tests::measure(entry.width, entry.items);
        EXPECT_EQ(measured.bounds.size(), entry.size) << entry.name;
        for (std::size_t i = 0; i < entry.placed.size(); ++i)
            EXPECT_EQ(measured.items[i], entry.placed[i]) << entry.name << " " << i;
    }
}

TEST(ClassicFlowRow, AnInfiniteProposalIsMeasuredLikeAnOpenOne)
{
    std::vector<View> items{tarvik::testing::box(40, 10, "a"), tarvik::testing::box(50, 20, "b"),
                            tarvik::testing::box(60, 15, "c")};
    // The boxes are those of the open-width case, so the size must again be 168 by 20, and the
    // first and last box must share a row.
    TestHost host(ScrollView({.axis = Axis::horizontal}, FlowRow(6)(std::move(items)).id("flow")), {800, 100});
    EXPECT_EQ(host.find(views::id("flow")).frame().size(), (Size{168, 20}));
    EXPECT_EQ(host.find(views::id("c")).frame().y, host.find(views::id("a")).frame().y);
}
