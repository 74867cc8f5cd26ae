/*
 * Checks that the flow layout places its children exactly where its measured size says they fit.
 * The table gives chip sizes and an optional width; the test builds one flow per case and compares
 * the size of the whole and the place and size of the chips.
 */
#include "TarvikMacApp/OrbTheme/OrbFlow.hpp"
#include "TarvikViews/ViewsTesting.hpp"

#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;
namespace views = tarvik::views;

TEST(TarvikOrbFlow, WrapsAtTheSamePointsItMeasures)
{
    struct Case {
        const char* name;
        std::optional<double> width; // none: the width is left open
        std::vector<Size> chips;
        std::vector<Point> expected;
        Size expectedSize;
    };
    // The gap is 10 both ways. Chips of 90 and 100 need 90 + 10 + 100 = 200 and stay on one row;
    // with 101 they need 201, so the second drops to y = 20 + 10 = 30 and the height becomes 50.
    // After a row whose tallest chip is 30, the next starts at 40.
    const Case cases[] = {
        {"fits on one row", 200, {{50, 20}, {50, 20}, {50, 20}}, {{0, 0}, {60, 0}, {120, 0}}, {200, 20}},
        {"exact fit stays", 200, {{90, 20}, {100, 20}}, {{0, 0}, {100, 0}}, {200, 20}},
        {"one point over wraps", 200, {{90, 20}, {101, 20}}, {{0, 0}, {0, 30}}, {200, 50}},
        {"row height is the tallest", 200, {{50, 20}, {50, 30}, {150, 20}}, {{0, 0}, {60, 0}, {0, 40}}, {200, 60}},
        {"too wide overflows alone", 200, {{50, 20}, {300, 20}, {50, 20}}, {{0, 0}, {0, 30}, {0, 60}}, {200, 80}},
        {"open width is one row", std::nullopt, {{50, 20}, {60, 25}}, {{0, 0}, {60, 0}}, {130, 25}},
        {"empty", 200, {}, {}, {200, 0}},
        {"empty and open", std::nullopt, {}, {}, {0, 0}},
    };
    for (const auto& entry : cases) {
        std::vector<View> chips;
        for (std::size_t i = 0; i < entry.chips.size(); ++i)
            chips.push_back(
                tarvik::testing::box(entry.chips[i].width, entry.chips[i].height, "chip" + std::to_string(i)));
        View flow = TarvikOrbFlow(10)(std::move(chips)).id("flow");
        // With a width given, only the height takes its ideal size; with none, both do, so nothing
        // forces a wrap.
        flow = entry.width ? flow.frame({.width = *entry.width}).fixedSize(false, true) : flow.fixedSize();
        TestHost host(flow, {800, 600});
        const Rect bounds = host.find(views::id("flow")).frame();
        EXPECT_EQ(bounds.size(), entry.expectedSize) << entry.name;
        for (std::size_t i = 0; i < entry.expected.size(); ++i) {
            const Rect chip = host.find(views::id("chip" + std::to_string(i))).frame();
            // Measured from the flow's own corner, since the host decides where the flow sits.
            EXPECT_EQ((Point{chip.x - bounds.x, chip.y - bounds.y}), entry.expected[i]) << entry.name << " chip " << i;
            EXPECT_EQ(chip.size(), entry.chips[i]) << entry.name << " chip " << i; // never shrunk
        }
    }
}
