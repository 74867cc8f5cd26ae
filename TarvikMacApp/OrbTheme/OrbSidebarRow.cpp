/*
 * Draws one row as a plain button: a hover flag kept in the view context is written by the
 * button's hover handler and read by the next body call, which picks the leading slot and the
 * highlight from it.
 */
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View OrbSidebarRow::body(ViewContext& context) const
{
    auto hovering = context.state<bool>("hovering", false);

    View leadingSlot = leading;
    // The chevron is framed leadingWidth square, so the title stays put on hover as long as the
    // leading view is just as wide. A row without a chevron keeps its leading view.
    if (chevron && hovering.get())
        leadingSlot = SystemImage(*chevron == Chevron::open ? "chevron.down" : "chevron.right")
                          .font(tarvik::views::Font::system(11, tarvik::views::Font::Weight::semibold))
                          .foregroundColor(Dad::inkSecondary)
                          .frame({.width = leadingWidth, .height = leadingWidth});

    std::vector<View> lines{Text(title).font(Dad::Font::row).foregroundColor(Dad::ink).lineLimit(1)};
    if (subtitle)
        lines.push_back(Text(*subtitle).font(Dad::Font::rowSub).foregroundColor(Dad::inkTertiary).lineLimit(1));

    // Selection wins over hover.
    const Color highlight = selected ? Dad::fillHover : hovering.get() ? Dad::fill : Color::clear;
    // Without an explicit height the row is 28 points tall, or 36 with a subtitle. The indent must
    // stay the last modifier, after the background and the content shape.
    View label = HStack({.alignment = VerticalAlignment::center, .spacing = 8},
                        {leadingSlot,
                         VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(lines)), Spacer(4),
                         trailing})
                     .padding(Edge::horizontal, 8)
                     .frame({.height = height.value_or(subtitle ? 36 : 28)})
                     .background(RoundedRectangle(7).fill(highlight))
                     .contentShape(Rectangle())
                     .padding(Edge::leading, indent);

    return Button(action, label).buttonStyle(PlainButtonStyle{}).onHover([hovering](bool inside) mutable {
        hovering.set(inside);
    });
}
