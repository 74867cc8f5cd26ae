/*
 * Checks the colour arithmetic: reading hex texts, hue, saturation and brightness, luminance, and
 * conversion back to a colour. Two readers with different rules are covered. One skips characters
 * that are not digits and takes 3, 6 or 8 digits; the other trims the ends and takes six
 * characters that read as a hex number. Text that cannot be read gives an empty result, except for
 * luminance, which falls back to a middle value.
 */
#include "TarvikUI/DesignSystem/ColorMath.hpp"
#include "TarvikUI/DesignSystem/HexColor.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using RGBA = TarvikColorMath::RGBA;

TEST(ColorMath, ReadsHexTexts)
{
    struct Case {
        const char* text;
        std::optional<RGBA> expected;
    };
    // Three digits are doubled, so "0a0" reads as 00 AA 00. With eight, the last pair is alpha: 80
    // is 128 / 255. Other characters are skipped before the digits are counted, which is why the
    // spaced "12 34 56" is accepted.
    const Case cases[] = {
        {"3B82F6", RGBA{0x3B / 255.0, 0x82 / 255.0, 0xF6 / 255.0, 1}},
        {"  #3b82f6\n", RGBA{0x3B / 255.0, 0x82 / 255.0, 0xF6 / 255.0, 1}},
        {"0a0", RGBA{0, 0xAA / 255.0, 0, 1}},
        {"#fff", RGBA{1, 1, 1, 1}},
        {"ff000080", RGBA{1, 0, 0, 128 / 255.0}},
        {"12 34 56", RGBA{0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1}},
        {"0x123456", std::nullopt}, // the zero of the prefix is a digit: seven digits
        {"", std::nullopt},
        {"12345", std::nullopt},
        {"1234", std::nullopt},
        {"123456789", std::nullopt},
        {"\xEF\xBC\x91"
         "23456",
         std::nullopt}, // a fullwidth one counts but cannot be read
        {"a\xCC\x81"
         "bcdef1",
         RGBA{0xBC / 255.0, 0xDE / 255.0, 0xF1 / 255.0, 1}}, // an accented a is no digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TarvikColorMath::rgba(c.text), c.expected);
    }
}

TEST(ColorMath, HueSaturationBrightnessIgnoreAlpha)
{
    struct Case {
        const char* text;
        TarvikColorMath::HSB expected;
    };
    // Hue is a fraction of a full turn. For FF00FF red's branch gives (0 - 1) / 1 = -1 sixth, and
    // adding a turn makes 5/6. For pure green the branch starts at 2 sixths, hence 1/3.
    const Case cases[] = {
        {"FF00FF", {5.0 / 6, 1, 1}},                                    // the red branch gives -1, raised by a turn
        {"808080", {0, 0, 128 / 255.0}},                                // grey: no hue, no saturation
        {"000000", {0, 0, 0}},           {"00FF0080", {1.0 / 3, 1, 1}}, // alpha plays no part
        {"FFFF00", {1.0 / 6, 1, 1}},                                    // red and green tie: red wins
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto hsb = TarvikColorMath::components(c.text);
        // The lines below dereference the result, so an empty one has to end the test here.
        ASSERT_TRUE(hsb);
        EXPECT_NEAR(hsb->hue, c.expected.hue, 1e-12);
        EXPECT_NEAR(hsb->saturation, c.expected.saturation, 1e-12);
        EXPECT_NEAR(hsb->brightness, c.expected.brightness, 1e-12);
    }
    EXPECT_FALSE(TarvikColorMath::components("nope"));
}

TEST(ColorMath, Luminance)
{
    EXPECT_DOUBLE_EQ(TarvikColorMath::luminance("FFFFFF"), 1.0);
    EXPECT_DOUBLE_EQ(TarvikColorMath::luminance("000"), 0.0);
    // Unreadable text counts as halfway between black and white.
    EXPECT_DOUBLE_EQ(TarvikColorMath::luminance("not a colour"), 0.5);
    // Channels are made linear before they are weighted: about 0.2126 × 0.044 + 0.7152 × 0.223 +
    // 0.0722 × 0.922 = 0.2355. Weighting the raw channels would give about 0.48.
    EXPECT_NEAR(TarvikColorMath::luminance("3B82F6"), 0.2355, 1e-3);
    EXPECT_DOUBLE_EQ(TarvikColorMath::luminance("FFFFFF00"), 1.0);
}

TEST(HexColor, TarvikHexGivesNothingWhereColorMathDoes)
{
    EXPECT_EQ(tarvik::colorFromTarvikHex("ff000080"), (tarvik::views::Color{1, 0, 0, 128 / 255.0}));
    EXPECT_FALSE(tarvik::colorFromTarvikHex("12345"));
}

TEST(HexColor, HexReaderTakesExactlySixDigits)
{
    struct Case {
        const char* text;
        std::optional<tarvik::views::Color> expected;
    };
    // A leading sign takes one of the six places and is read as part of the number: "+12345" is
    // 0x012345, so red is 01. "-00000" is zero and passes, while "-00001" is negative and is
    // refused.
    const Case cases[] = {
        {" #1a2B3c ", tarvik::views::Color{0x1A / 255.0, 0x2B / 255.0, 0x3C / 255.0, 1}},
        {"\t123456", tarvik::views::Color{0x12 / 255.0, 0x34 / 255.0, 0x56 / 255.0, 1}},
        {"+12345", tarvik::views::Color{0x01 / 255.0, 0x23 / 255.0, 0x45 / 255.0, 1}},
        {"-00000", tarvik::views::Color{0, 0, 0, 1}},
        {"-00001", std::nullopt},
        {"#abc", std::nullopt},
        {"12345g", std::nullopt},
        {"#AABBCCDD", std::nullopt},
        {"##123456", std::nullopt},
        {"123456\n", std::nullopt}, // line breaks are not trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarvik::colorFromHex(c.text), c.expected);
    }
}

TEST(HexColor, FromHSBCoversEverySector)
{
    struct Case {
        double h, s, b;
        tarvik::views::Color expected;
    };
    // The first six rows step through the turn by sixths, one per sector border. A hue of 1.0
    // wraps round to red like 0, and with no saturation the hue has no effect: the three channels
    // equal the brightness.
    const Case cases[] = {
        {0, 1, 1, {1, 0, 0, 1}},
        {1.0 / 6, 1, 1, {1, 1, 0, 1}},
        {1.0 / 3, 1, 1, {0, 1, 0, 1}},
        {0.5, 1, 1, {0, 1, 1, 1}},
        {2.0 / 3, 1, 1, {0, 0, 1, 1}},
        {5.0 / 6, 1, 1, {1, 0, 1, 1}},
        {0.25, 0, 0.5, {0.5, 0.5, 0.5, 1}},
        {1.0, 1, 1, {1, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const auto color = tarvik::colorFromHSB(c.h, c.s, c.b);
        EXPECT_NEAR(color.r, c.expected.r, 1e-9) << c.h;
        EXPECT_NEAR(color.g, c.expected.g, 1e-9) << c.h;
        EXPECT_NEAR(color.b, c.expected.b, 1e-9) << c.h;
    }
}

} // namespace
