/*
 * Checks the layout of formulas by comparing the frames of their texts in a host: where scripts
 * sit against their base, and how the parts of a fraction stack. Distances are taken between
 * centres with half a point of tolerance.
 */
#include "TarvikMacApp/OrbMarkdown/OrbFormulaView.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

TEST(OrbFormulaView, RaisesAndLowersScriptsByTheirShare)
{
    struct ScriptCase {
        const char* source;
        const char* script;
        double shift; // of the script's centre against the base's, at size 17
    };
    // y grows downwards, so the raised script has the negative shift. At size 17 the centres
    // should lie 5.78 points above and 4.76 points below that of the base.
    const ScriptCase cases[] = {{"x^2", "2", -0.34 * 17}, {"x_i", "i", 0.28 * 17}};
    for (const auto& testCase : cases) {
        TestHost host(View(TarvikOrbFormulaView{TarvikOrbFormula::parse(testCase.source), 17}), {200, 100});
        const Rect base = host.find(text("x")).frame();
        const Rect script = host.find(text(testCase.script)).frame();
        EXPECT_NEAR(script.midY() - base.midY(), testCase.shift, 0.5) << testCase.source;
        EXPECT_LT(script.height, base.height) << testCase.source;
        EXPECT_GE(script.x, base.x + base.width) << testCase.source;
    }

    // With both scripts the column stays centred on the base.
    TestHost both(View(TarvikOrbFormulaView{TarvikOrbFormula::parse("x_1^2"), 17}), {200, 100});
    const Rect above = both.find(text("2")).frame();
    const Rect below = both.find(text("1")).frame();
    EXPECT_LT(above.midY(), below.midY());
    // The middle between the two scripts is compared, so neither has to keep the shift it has when
    // alone.
    EXPECT_NEAR((above.midY() + below.midY()) / 2, both.find(text("x")).frame().midY(), 0.5);
}

TEST(OrbFormulaView, FractionsStackTheirPartsCentred)
{
    // The parts differ greatly in width, so aligning them at the left would move their centres
    // apart and fail the check below.
    TestHost host(View(TarvikOrbFormulaView{TarvikOrbFormula::parse("\\frac{1}{abcdef}"), 17}), {300, 120});
    const Rect numerator = host.find(text("1")).frame();
    const Rect denominator = host.find(text("abcdef")).frame();
    EXPECT_LT(numerator.maxY(), denominator.y);
    EXPECT_NEAR(numerator.midX(), denominator.midX(), 0.5);
}
