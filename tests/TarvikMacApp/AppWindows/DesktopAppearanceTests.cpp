/*
 * Tests how the desktop's text scaling factor becomes a text size, and that a chosen size reaches
 * the views through their environment.
 */
#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace desktopAppearanceTests {

using tarvik::views::DynamicTypeSize;

TEST(DesktopAppearance, TextScalingFromOneAndAHalfGivesAccessibilitySizes)
{
    // The pairs sit on both sides of a step: 1.49 is still large, 1.5 is accessibility1. A factor
    // that is not a number gives large, and 10 stays at the size 3.5 already reaches.
    const struct {
        double factor;
        DynamicTypeSize size;
    } cases[] = {
        {1.0, DynamicTypeSize::large},           {1.49, DynamicTypeSize::large},
        {std::nan(""), DynamicTypeSize::large},  {1.5, DynamicTypeSize::accessibility1},
        {1.99, DynamicTypeSize::accessibility1}, {2.0, DynamicTypeSize::accessibility2},
        {3.5, DynamicTypeSize::accessibility5},  {10, DynamicTypeSize::accessibility5},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikDesktopAppearance::textSize(each.factor), each.size) << each.factor;

    TarvikDesktopAppearance scaled;
    scaled.dynamicTypeSize = DynamicTypeSize::accessibility2;
    EXPECT_EQ(scaled.environment().get<tarvik::views::DynamicTypeSizeKey>(), DynamicTypeSize::accessibility2);
}

} // namespace desktopAppearanceTests
