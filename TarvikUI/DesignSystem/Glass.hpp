#pragma once

#include "TarvikUI/DesignSystem/NamedColor.hpp"
#include "TarvikViews/Shape.hpp"

#include <optional>

// Which glass a floating surface stands on.
enum class TarvikGlassStyle { clearStatic, clearInteractive, regular, regularInteractive };

// Forces the opaque look on every glass surface below the view that sets it.
struct TarvikForceOpaqueGlassKey {
    using Value = bool;
    static Value defaultValue() { return false; }
};

namespace tarvik {

struct GlassLook {
    // Reduce transparency or forced opaque glass.
    static bool opaque(bool reduceTransparency, bool forceOpaque) { return reduceTransparency || forceOpaque; }
    // Clear glass reads as regular glass in the dark scheme (with a faint white outline).
    static bool clearMapsToRegular(TarvikGlassStyle style, views::ColorScheme scheme)
    {
        return (style == TarvikGlassStyle::clearStatic || style == TarvikGlassStyle::clearInteractive) &&
               scheme == views::ColorScheme::dark;
    }
    // This platform has no glass material, so every surface takes the opaque look.
    static constexpr bool platformGlassAvailable = false;
};

} // namespace tarvik

// The glass surface behind `content`, in `shape`: on this platform always the opaque look, a fill
// of `tint` (else the sheet colour) with a one-point stroke of `opaqueStroke` (else the separator
// colour) centred on the outline.
tarvik::views::View tarvikGlass(tarvik::views::View content, TarvikGlassStyle style,
                                tarvik::views::Shape shape = tarvik::views::Capsule(),
                                std::optional<tarvik::NamedColor> tint = std::nullopt,
                                std::optional<tarvik::NamedColor> opaqueStroke = std::nullopt);

// Lets neighbouring glass shapes share one platform container; without platform glass it adds
// nothing and `spacing` has no effect.
tarvik::views::View TarvikGlassGroup(double spacing, tarvik::views::View content);

// `TarvikSheetSurface` behind `content`.
tarvik::views::View tarvikSheetSurface(tarvik::views::View content);

// Applied to a sheet's content: the sheet draws no background of its own, so only the content's
// own surface shows, and its corners are rounded with `radius`.
tarvik::views::View tarvikClearPresentation(tarvik::views::View content, double radius);

// The glass button style: the bordered style where the platform has no glass.
struct TarvikGlassButtonStyle {
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;
};
