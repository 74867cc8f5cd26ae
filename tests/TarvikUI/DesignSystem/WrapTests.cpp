#include "TarvikUI/DesignSystem/Wrap.hpp"

#include <gtest/gtest.h>

namespace {

using Size = tarvik::views::Size;
using Frame = tarvik::views::Rect;

// A fixed-size subview.
TarvikWrap::Measure box(double w, double h)
{
    return [w, h](std::optional<double>) { return Size{w, h}; };
}
// A text-like subview: wraps to a proposed width, growing taller.
TarvikWrap::Measure text(double idealWidth, double lineHeight)
{
    // Without a proposal the text takes its ideal single line. Proposed 100, an ideal width of 250
    // needs ceil(2.5) = 3 lines.
    return [=](std::optional<double> width) {
        if (!width || *width >= idealWidth)
            return Size{idealWidth, lineHeight};
        const double lines = std::ceil(idealWidth / *width);
        return Size{*width, lines * lineHeight};
    };
}

TEST(Wrap, MeasuresAndPlacesRows)
{
    const TarvikWrap wrap(4, 4);
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<TarvikWrap::Measure> subviews;
        Size size;
        std::vector<Frame> frames; // placed in (10, 20, width)
    };
    // In the third case 48 + 4 + 49 = 101 exceeds 100, so the second box moves to y = 20 + 10 + 4
    // = 34.
    const Case cases[] = {
        {"empty", 100.0, {}, {0, 0}, {}},
        {"one row, ending exactly at the edge",
         100.0,
         {box(48, 10), box(48, 20)},
         {100, 20},
         {{10, 20, 48, 10}, {62, 20, 48, 20}}},
        {"one point too wide starts a row, tops aligned",
         100.0,
         {box(48, 10), box(49, 20), box(10, 5)},
         {63, 34},
         {{10, 20, 48, 10}, {10, 34, 49, 20}, {63, 34, 10, 5}}},
        {"wider than the row is proposed the width",
         100.0,
         {box(30, 10), text(250, 10)},
         {100, 44},
         {{10, 20, 30, 10}, {10, 34, 100, 30}}},
        {"zero-width subviews add no gap at a row start",
         50.0,
         {box(0, 5), box(50, 10)},
         {50, 10},
         {{10, 20, 0, 5}, {10, 20, 50, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrap.measure(c.width, c.subviews), c.size);
        EXPECT_EQ(wrap.arrange({10, 20, *c.width, 100}, c.subviews), c.frames);
    }
}

TEST(Wrap, UnboundedWidthIsOneRow)
{
    const TarvikWrap wrap(4, 6);
    // The width is 30 + 4 + 250 + 4 + 5 = 293; the row spacing of 6 plays no part in a single row.
    EXPECT_EQ(wrap.measure(std::nullopt, {box(30, 10), text(250, 12), box(5, 20)}), (Size{293, 20}));
}

} // namespace
