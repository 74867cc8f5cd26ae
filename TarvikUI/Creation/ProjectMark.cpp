/*
 * Draws a fixed-size square tile holding the kind's symbol and hides it from accessibility.
 */
#include "TarvikUI/Creation/ProjectMark.hpp"

#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"

tarvik::views::View TarvikProjectMark::body(tarvik::views::ViewContext& context) const
{
    using namespace tarvik::views;
    using Colors = TarvikTokens::Colors;
    // One shape serves as clip and outline, so the border follows the cut edge. At size 50 the
    // radius is 14 and the symbol 22 points.
    const Shape tile = RoundedRectangle(cornerRadius(size));
    return SystemImage(std::string(tarvik::projectKind::symbol(kind)))
        .font(Font::system(symbolSize(size), Font::Weight::medium))
        .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
        .frame({.width = size, .height = size})
        .background(Rectangle().fill(tarvik::themed(context, Colors::fillOnSheet())))
        .clipShape(tile)
        .overlay(tile.stroke(tarvik::themed(context, Colors::border()), 1))
        .accessibilityHidden();
}
