/*
 * Provides the building blocks the world panes share, so that their cards, lists and measures look
 * alike. The functions keep no state: each takes the colour scheme, resolves its colours from the
 * tokens and returns a finished view. The digit rule is a function of its own because measureLabel
 * and TarvikMeasureLabel::valueText both need it.
 */
#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"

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

// The order of the modifiers matters: padding and stretching come before the background and
// border, so the sheet covers the padded, full-width area rather than just the content.
View card(ColorScheme scheme, std::vector<View> content)
{
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(content))
        .padding(12)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .background(RoundedRectangle(18).fill(Colors::sheet().resolved(scheme)))
        .overlay(RoundedRectangle(18).stroke(Colors::border().resolved(scheme), 0.5));
}

// Sets only the height, so the line takes whatever width its container offers.
View hairline(ColorScheme scheme)
{
    return Rectangle().fill(Colors::separator().resolved(scheme)).frame({.height = 0.5});
}

View empty(ColorScheme scheme, const std::string& text)
{
    return Text(text)
        .font(Typography::rowSubtitle())
        .foregroundColor(Colors::textSecondary().resolved(scheme))
        .fixedSize(false, true)
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// An empty list would still draw its title over a blank line, so callers check for that first.
// Without a tint the items get the primary text colour.
View list(ColorScheme scheme, const std::string& title, const std::vector<std::string>& items,
          std::optional<Color> tint)
{
    std::string joined;
    // The separator goes before each item except the first, so a single item stands alone and
    // three read "a, b, c".
    for (std::size_t index = 0; index < items.size(); ++index)
        joined += (index == 0 ? "" : ", ") + items[index];
    return VStack(
               {.alignment = HorizontalAlignment::leading, .spacing = 2},
               {Text(title).font(Typography::sectionLabel()).foregroundColor(Colors::textSecondary().resolved(scheme)),
                Text(joined)
                    .font(Typography::caption())
                    .foregroundColor(tint.value_or(Colors::textPrimary().resolved(scheme)))
                    .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}

// Gives 2 for 2.5, but 0 for 3.0, which has no fraction, and 0 for 12.5, which is not below 10.
// The finite test comes first so that infinity and NaN get 0 as well.
int measureFractionDigits(double value)
{
    return std::isfinite(value) && value != std::trunc(value) && value < 10 ? 2 : 0;
}

View measureLabel(ColorScheme scheme, const std::string& title, const TarvikMeasure& measure, bool isLeader)
{
    // An estimate differs from a count only in its italics; size and colour stay the same.
    Font valueFont = Typography::rowSubtitle();
    if (measure.origin == TarvikMeasureOrigin::estimated)
        valueFont = valueFont.italicised();
    // Made once and used twice, so that the value given to accessibility is the very text on
    // screen.
    const std::string value = measure.text("", measureFractionDigits(measure.value));
    // The spacer takes up the free width and pushes the value to the trailing edge; at zero
    // minimum length it can vanish when the title is long.
    std::vector<View> line{
        Text(title).font(Typography::rowSubtitle()).foregroundColor(Colors::textSecondary().resolved(scheme)),
        Spacer(0), Text(value).font(valueFont).foregroundColor(Colors::textPrimary().resolved(scheme))};
    // Added after the value, so the arrow of a leading universe ends the line.
    if (isLeader)
        line.push_back(SystemImage("arrow.up")
                           .font(Font::system(10, Font::Weight::bold))
                           .foregroundColor(Colors::diffAdd().resolved(scheme)));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 1},
                  {HStack({.alignment = VerticalAlignment::firstTextBaseline, .spacing = 8}, std::move(line)),
                   Text(measure.basis)
                       .font(Typography::caption())
                       .foregroundColor(Colors::textTertiary().resolved(scheme))
                       .fixedSize(false, true)})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .accessibilityLabel(title)
        .accessibilityValue(value);
}

} // namespace tarvik::worldpanes
