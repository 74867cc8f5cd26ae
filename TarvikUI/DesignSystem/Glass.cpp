/*
 * Draws the surfaces behind floating content and sheets. The free functions have no view context,
 * so they wrap their arguments in small view structs whose bodies later read the environment and
 * resolve themed colours. Sheets choose their shape here and then go through the same glass
 * surface as everything else, unless transparency is reduced.
 */
#include "TarvikUI/DesignSystem/Glass.hpp"

#include "TarvikUI/DesignSystem/SheetSurface.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Controls.hpp"

using namespace tarvik::views;
using tarvik::GlassLook;
using tarvik::NamedColor;

namespace {

struct GlassSurface {
    View content;
    TarvikGlassStyle style;
    Shape shape;
    std::optional<NamedColor> tint;
    std::optional<NamedColor> opaqueStroke;

    View body(ViewContext& ctx) const
    {
        const bool opaque = GlassLook::opaque(ctx.env<ReduceTransparencyKey>(), ctx.env<TarvikForceOpaqueGlassKey>());
        (void)style; // the style only chooses among platform glasses, which this platform lacks
        // With platformGlassAvailable false this holds whatever the two environment flags say.
        if (opaque || !GlassLook::platformGlassAvailable) {
            // Colours stay named until this point, so they are resolved for the theme of the
            // context being drawn.
            const Color fill = themed(ctx, tint.value_or(TarvikTokens::Colors::sheet()));
            const Color stroke = themed(ctx, opaqueStroke.value_or(TarvikTokens::Colors::separator()));
            // The outline only decorates: touches reach the content beneath it.
            return content.background(shape.fill(fill)).overlay(shape.stroke(stroke, 1).allowsHitTesting(false));
        }
        return content;
    }
};

} // namespace

View tarvikGlass(View content, TarvikGlassStyle style, Shape shape, std::optional<NamedColor> tint,
                 std::optional<NamedColor> opaqueStroke)
{
    return GlassSurface{std::move(content), style, std::move(shape), std::move(tint), std::move(opaqueStroke)};
}

View TarvikGlassGroup(double /*spacing*/, View content)
{
    return content;
}

View tarvikSheetSurface(View content)
{
    return TarvikSheetSurface{std::move(content)};
}

View TarvikSheetSurface::body(ViewContext& ctx) const
{
    // Two of the four corners take the sheet radius and the other two stay square.
    const Shape shape = UnevenRoundedRectangle(TarvikTokens::Radii::sheet, 0, 0, TarvikTokens::Radii::sheet);
    // Only reduced transparency is checked here; the forced opaque flag is read further down, by
    // the surface that tarvikGlass builds.
    if (ctx.env<ReduceTransparencyKey>())
        return content.background(shape.fill(themed(ctx, TarvikTokens::Colors::sheet())))
            .overlay(
                shape.stroke(themed(ctx, TarvikTokens::Colors::separator()), StrokeStyle{1}).allowsHitTesting(false));
    return tarvikGlass(content, TarvikGlassStyle::regular, shape);
}

View tarvikClearPresentation(View content, double radius)
{
    // The sheet's own background is cleared so that it cannot show behind the surface the content
    // brings along.
    return content.presentationBackground(Color::clear).presentationCornerRadius(radius);
}

View TarvikGlassButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    return BorderedButtonStyle{}.makeBody(configuration);
}
