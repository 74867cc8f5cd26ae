/*
 * Builds the small marks and captions that rows share, each from its own fields and the current
 * Dad palette. Fixed or minimum frames keep a row's layout steady when a symbol is absent or a
 * chat's unread state changes.
 */
#include "TarvikMacApp/OrbTheme/OrbRowParts.hpp"

#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View OrbRowIcon::body() const
{
    // Wrapping the clear colour in View gives both branches one type, as the conditional needs.
    View symbol = name ? SystemImage(*name).font(tarvik::views::Font::system(12)).foregroundColor(Dad::inkSecondary)
                       : View(Color::clear);
    return symbol.frame({.width = 15, .height = 15});
}

View OrbChatDot::body() const
{
    const double diameter = unread ? 6 : 4;
    const Color color = unread ? Dad::ink : Dad::inkTertiary.opacity(0.55);
    // The inner frame sizes the dot at 6 or 4 points; the outer one always takes 34, so neighbours
    // do not shift.
    return Circle().fill(color).frame({.width = diameter, .height = diameter}).frame({.width = 34, .height = 34});
}

View OrbCountBadge::body() const
{
    if (count < 1)
        return EmptyView();
    // 99 shows as "99" and 100 as "99+". One digit needs no padding inside the 17-point minimum;
    // longer text gets 5 points on each side.
    return Text(count < 100 ? std::to_string(count) : "99+")
        .font(tarvik::views::Font::system(10, tarvik::views::Font::Weight::semibold))
        .foregroundColor(Color::white)
        .padding(Edge::horizontal, count >= 10 ? 5 : 0)
        .frame({.minWidth = 17, .minHeight = 17})
        .background(Capsule().fill(Dad::badge));
}

View OrbSectionLabel::body() const
{
    return Text(tarvik::text::uppercased(text))
        .font(Dad::Font::section)
        .tracking(0.8)
        .foregroundColor(Dad::inkTertiary)
        .padding(EdgeInsets{.top = 14, .leading = 10, .bottom = 4, .trailing = 10})
        .frame({.maxWidth = infinity, .alignment = Alignment::leading});
}
