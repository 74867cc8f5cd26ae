/*
 * Holds the small views the world panes share: the card, the hairline, the empty text, the titled
 * list and the measure line. They are free functions that take the context for its themed colours
 * and keep no state between calls. A pane builds its rows with the smaller ones and hands them to
 * the card, which frames them.
 */
#include "TarvikUI/TarvikWorldScreen/WorldPanePieces.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <cmath>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace tarvik::worldpanes {

// Takes the rows by value and moves them into the stack, so a caller that is done with its vector
// should move it in. The frame is widened before the background and border are added, so both
// cover the full width and not just the text.
View card(const ViewContext& context, std::vector<View> content)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(content))
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(themed(context, Colors::sheet())))
        .overlay(RoundedRectangle(18).stroke(themed(context, Colors::border()), 0.5));
}

View hairline(const ViewContext& context)
{
    return Rectangle().fill(themed(context, Colors::separator())).frame({.height = 0.5});
}

View empty(const ViewContext& context, const std::string& text)
{
    return Text(text)
        .font(Typography::rowSubtitle())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

View list(const ViewContext& context, const std::string& title, const std::vector<std::string>& items,
          std::optional<Color> tint)
{
    std::string joined;
    // The separator goes before all items but the first, so {"a", "b", "c"} becomes "a, b, c" with
    // no comma at the end. No items give an empty text under the title, which is why callers check
    // for that first.
    for (std::size_t index = 0; index < items.size(); ++index)
        joined += (index == 0 ? "" : ", ") + items[index];
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 2},
               {Text(title).font(Typography::sectionLabel()).foregroundColor(themed(context, Colors::textSecondary())),
                Text(joined)
                    .font(Typography::caption())
                    .foregroundColor(tint.value_or(themed(context, Colors::textPrimary())))
                    .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

int measureFractionDigits(double value)
{
    return std::isfinite(value) && value != std::trunc(value) && value < 10 ? 2 : 0;
}

View measureLabel(const ViewContext& context, const std::string& title, const TarvikMeasure& measure, bool isLeader)
{
    Font valueFont = Typography::rowSubtitle();
    if (measure.origin == TarvikMeasureOrigin::estimated)
        valueFont = valueFont.italicised();
    // Made once and used twice, as the drawn text and as the accessibility value, so what is read
    // aloud matches what is shown.
    const std::string value = measure.text("", measureFractionDigits(measure.value));
    std::vector<View> line{
        Text(title).font(Typography::rowSubtitle()).foregroundColor(themed(context, Colors::textSecondary())),
        Spacer(0), Text(value).font(valueFont).foregroundColor(themed(context, Colors::textPrimary()))};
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
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .accessibilityLabel(title)
        .accessibilityValue(value);
}

} // namespace tarvik::worldpanes
