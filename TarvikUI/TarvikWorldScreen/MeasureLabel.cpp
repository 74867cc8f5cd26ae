/*
 * Draws one measure as a title with its value at the far end of the line and the measure's basis
 * beneath. An estimated value is set in italics to tell it from the other origins, and a leader
 * gets an arrow after its value.
 */
#include "TarvikUI/TarvikWorldScreen/MeasureLabel.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cmath>

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

std::string TarvikMeasureLabel::valueText(const TarvikMeasure& measure)
{
    const double value = measure.value;
    // Two decimals are kept for a value below 10 that is not whole: 2.5 gets two, while 7 and 12.5
    // get none. NaN and the infinities get none either.
    const bool fraction = std::isfinite(value) && value != std::floor(value) && value < 10;
    return measure.text("", fraction ? 2 : 0);
}

View TarvikMeasureLabel::body(ViewContext& context) const
{
    Text value = Text(valueText(measure)).font(Typography::rowSubtitle());
    if (measure.origin == TarvikMeasureOrigin::estimated)
        value = value.italic();
    std::vector<View> line{
        Text(title).font(Typography::rowSubtitle()).foregroundColor(themed(context, Colors::textSecondary())),
        Spacer(0), value.foregroundColor(themed(context, Colors::textPrimary()))};
    // Pushed last, so the arrow stands after the value.
    if (isLeader)
        line.push_back(SystemImage("arrow.up")
                           .font(Font::system(10, Font::Weight::bold))
                           .foregroundColor(themed(context, Colors::diffAdd())));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                  {HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8}, std::move(line)),
                   Text(measure.basis)
                       .font(Typography::caption())
                       .foregroundColor(themed(context, Colors::textTertiary()))
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}
