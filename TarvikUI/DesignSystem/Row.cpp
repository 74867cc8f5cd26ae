/*
 * Builds a list row as a single button holding an optional icon, a text block and a trailing
 * accessory, in that order. body() settles the label first, then chooses the accessory from the
 * trailing kind, joins the parts and finally lays a hairline over the bottom edge if wanted. The
 * pressed and disabled look comes from TarvikRowButtonStyle, and the ellipsis can carry a tap
 * handler separate from the row's action.
 */
#include "TarvikUI/DesignSystem/Row.hpp"

#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// Both values place the icon and also set where the hairline starts, so changing them here keeps
// the line aligned with the text.
constexpr double iconSide = 22;
constexpr double iconGap = 12;

View chevron(ViewContext& ctx)
{
    return SystemImage("chevron.right")
        .font(Font::system(14, Font::Weight::semibold))
        .foregroundStyle(themed(ctx, Colors::textTertiary()))
        .accessibilityHidden();
}

View more(const std::function<void()>& onTap)
{
    View glyph = SystemImage("ellipsis").font(Font::system(17, Font::Weight::semibold));
    // An empty handler leaves a bare symbol with no button of its own.
    if (!onTap)
        return glyph;
    // The frame and rectangular content shape make the whole 44 by 44 square respond, not just the
    // drawn dots.
    return Button(onTap, glyph.frame({.width = 44, .height = 44}).contentShape(Rectangle()))
        .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press));
}

View check()
{
    return SystemImage("checkmark").font(Font::system(17, Font::Weight::semibold));
}

} // namespace

View TarvikRow::body(ViewContext& ctx) const
{
    const Color titleColor = themed(ctx, isDisabled ? Colors::textTertiary() : Colors::textPrimary());
    const Color qualifierColor = themed(ctx, isDisabled ? Colors::textTertiary() : Colors::textSecondary());

    View label = Text(title).font(Typography::rowTitle()).foregroundColor(titleColor);
    if (qualifier) {
        // One line when it fits, never truncated; otherwise the qualifier goes under the title.
        View oneLine = (Text(title).font(Typography::rowTitle()).foregroundColor(titleColor) +
                        Text(" " + *qualifier).font(Typography::rowQualifier()).foregroundColor(qualifierColor))
                           .lineLimit(1)
                           .fixedSize(true, false);
        View twoLines = VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                               {Text(title).font(Typography::rowTitle()).foregroundColor(titleColor),
                                Text(*qualifier).font(Typography::rowSubtitle()).foregroundColor(qualifierColor)});
        // The candidates are tried in order along the horizontal axis, so the single line must
        // come first. Its fixed horizontal size makes it ask for its full width; without that it
        // could be squeezed to fit and the stacked form would not be chosen.
        label = ViewThatFits({oneLine, twoLines}, true, false);
    }

    std::vector<View> lines{label};
    if (subtitle)
        lines.push_back(
            Text(*subtitle).font(Typography::rowSubtitle()).foregroundColor(themed(ctx, Colors::textSecondary())));
    // Taking all the free width pushes the accessory to the trailing edge and keeps the texts at
    // the leading one.
    View textBlock = VStack({.alignment = HorizontalAlignment::leading, .spacing = 2}, std::move(lines))
                         .frame({.maxWidth = infinity, .alignment = Alignment::leading});

    View accessory = EmptyView();
    switch (trailing.kind) {
    case TarvikRowTrailing::Kind::valueChevron:
        accessory = HStack({.spacing = 4}, {Text(trailing.value)
                                                .font(Typography::rowQualifier())
                                                .foregroundColor(themed(ctx, Colors::textSecondary())),
                                            chevron(ctx)});
        break;
    case TarvikRowTrailing::Kind::valueOnly:
        accessory =
            Text(trailing.value).font(Typography::rowQualifier()).foregroundColor(themed(ctx, Colors::textTertiary()));
        break;
    case TarvikRowTrailing::Kind::chevron: accessory = chevron(ctx); break;
    case TarvikRowTrailing::Kind::ellipsis: accessory = more(onEllipsisTap); break;
    case TarvikRowTrailing::Kind::check: accessory = check(); break;
    case TarvikRowTrailing::Kind::checkEllipsis:
        accessory = HStack({.spacing = 16}, {check(), more(onEllipsisTap)});
        break;
    case TarvikRowTrailing::Kind::none: break;
    }

    // The stack below has no spacing, and the gap travels with the icon as padding, so a row
    // without an icon has no stray space before its title.
    std::vector<View> parts;
    if (icon)
        parts.push_back(icon->frame({.width = iconSide, .height = iconSide}).padding(Edge::trailing, iconGap));
    parts.push_back(textBlock);
    parts.push_back(accessory);

    // The height is a minimum, so a row whose qualifier wraps under the title can grow.
    View rowLabel = HStack({.spacing = 0}, std::move(parts))
                        .padding(Edge::horizontal, edgePadding)
                        .frame({.minHeight = subtitle ? TarvikTokens::Metrics::sheetRowHeightSubtitle
                                                      : TarvikTokens::Metrics::sheetRowHeight})
                        .contentShape(Rectangle());

    // The disabled flag is passed twice: the style uses it for colours and feedback, the modifier
    // disables the button itself.
    View row = Button(action, rowLabel)
                   .buttonStyle(TarvikRowButtonStyle{isDisabled, showsPressedBackground, TarvikFeedback::press})
                   .disabled(isDisabled);
    if (!showsHairline)
        return row;
    // With an icon and the default padding the line starts at 20 + 22 + 12 = 54, under the title;
    // without one it starts at 20. As an overlay it adds nothing to the row's height.
    const double inset = icon ? edgePadding + iconSide + iconGap : edgePadding;
    return row.overlay(
        Rectangle().fill(themed(ctx, Colors::separator())).frame({.height = 1}).padding(Edge::leading, inset),
        Alignment::bottom);
}
