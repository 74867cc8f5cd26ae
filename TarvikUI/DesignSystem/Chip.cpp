/*
 * Builds a chip from an optional icon and a title, puts a surface behind them and wraps the result
 * in a button. The selected state chooses between a solid capsule and the shared glass surface,
 * while the button style supplies the press look and feedback.
 */
#include "TarvikUI/DesignSystem/Chip.hpp"

#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;

View tarvikChip(View content, Shape shape)
{
    return tarvikGlass(std::move(content), TarvikGlassStyle::regularInteractive, std::move(shape));
}

View TarvikChip::body(ViewContext& ctx) const
{
    std::vector<View> parts;
    if (icon)
        parts.push_back(icon->font(Font::system(17, Font::Weight::medium)));
    parts.push_back(Text(title).font(TarvikTokens::Typography::chip()));
    // Disabled is tested first and wins over selected. A chip that is both gets the tertiary text
    // colour, yet still the solid capsule chosen below.
    const auto& foreground = isDisabled   ? Colors::textTertiary()
                             : isSelected ? Colors::textInverse()
                                          : Colors::textPrimary();
    View label = HStack({.spacing = 6}, std::move(parts))
                     .foregroundStyle(themed(ctx, foreground))
                     .padding(Edge::horizontal, 12)
                     .frame({.height = 36});
    // The height is already fixed at 36 points here, so either surface takes the full height of
    // the chip.
    label = isSelected ? label.background(Capsule().fill(themed(ctx, Colors::inverse())))
                       : tarvikChip(label, Capsule());
    return Button(action, label).buttonStyle(TarvikChipButtonStyle{feedback}).disabled(isDisabled);
}
