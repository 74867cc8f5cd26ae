/*
 * Checks how a project icon is drawn from its seed. The seed's magnitude selects pattern, quarter
 * turns and polarity, which repeat after 96 values. The noise dots depend on the signed seed
 * instead and scale with the drawing size.
 */
#include "TarvikUI/DesignSystem/ProjectIcon.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Pattern = ProjectIcon::Pattern;

TEST(ProjectIcon, SeedChoosesPatternTurnAndPolarity)
{
    struct Case {
        int64_t seed;
        Pattern pattern;
        int turns;
        bool inverted;
    };
    // The rows fit pattern = n % 12, turns = n / 12 % 4 and inverted = n / 48 % 2, with n the
    // magnitude: 95 gives 11, 7 % 4 = 3 and 1. The minimum seed needs unsigned arithmetic, because
    // its magnitude does not fit int64_t.
    const Case cases[] = {
        {0, Pattern::concentricArcs, 0, false},
        {12, Pattern::concentricArcs, 1, false},
        {47, Pattern::noiseField, 3, false},
        {48, Pattern::concentricArcs, 0, true},
        {95, Pattern::noiseField, 3, true},
        {96, Pattern::concentricArcs, 0, false},
        {-13, Pattern::diagonalHatch, 1, false},
        {7 + 96 * 1000, Pattern::wave, 0, false},
        {std::numeric_limits<int64_t>::min(), Pattern::radialRays, 2, false}, // 2^63 in unsigned terms
    };
    for (const auto& c : cases) {
        const ProjectIcon icon{c.seed, 36};
        EXPECT_EQ(icon.pattern(), c.pattern) << c.seed;
        EXPECT_EQ(icon.quarterTurns(), c.turns) << c.seed;
        EXPECT_EQ(icon.inverted(), c.inverted) << c.seed;
    }
}

TEST(ProjectIcon, NoiseDotsDependOnTheSignedSeedAndStayInside)
{
    const ProjectIcon positive{11, 100}, negative{-11, 100};
    const auto dots = positive.noiseDots(100, 100);
    ASSERT_EQ(dots.size(), 64u);
    EXPECT_EQ(dots, positive.noiseDots(100, 100));
    EXPECT_NE(dots, negative.noiseDots(100, 100));
    // Seed 107 shares pattern, turns and polarity with 11, yet its dots must differ.
    EXPECT_NE(dots, (ProjectIcon{11 + 96, 100}.noiseDots(100, 100)));
    bool faint = false, solid = false;
    for (const auto& dot : dots) {
        EXPECT_GE(dot.x, 8);
        EXPECT_LE(dot.x, 92);
        EXPECT_GE(dot.radius, 1.5);
        EXPECT_LE(dot.radius, 5);
        faint |= dot.opacity == 0.35;
        solid |= dot.opacity == 1;
    }
    EXPECT_TRUE(faint && solid);
    // The same seed at another size is the same drawing scaled.
    const auto small = positive.noiseDots(36, 36);
    EXPECT_NEAR(small[5].x * 100 / 36, dots[5].x, 1e-9);
}

} // namespace
