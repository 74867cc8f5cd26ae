/*
 * Draws the panel, selection, control and background surfaces. Each public surface reduces the
 * settings to what it draws with, and its `apply` wraps the content in a private view. That view
 * exists because reduce transparency is known only from the context of an evaluation; its body
 * then picks either an opaque fill or glass.
 */
#include "TarvikMacApp/MacChrome/MacSurfaces.hpp"

#include "TarvikMacApp/AgentArt/PictureFiles.hpp"
#include "TarvikMacApp/MacChrome/MacTones.hpp"
#include "TarvikUI/DesignSystem/Glass.hpp"
#include "TarvikViews/LoadedImage.hpp"
#include "TarvikViews/Stacks.hpp"

using namespace tarvik::views;

namespace {

// The fields of the settings a surface draws with.
TarvikMacSettings surfaceLook(const TarvikMacSettings& settings)
{
    // Fields not copied here keep their defaults, so two backgrounds compare equal when only other
    // settings differ, such as the GitHub token.
    TarvikMacSettings look;
    look.theme = settings.theme;
    look.font = settings.font;
    look.translucency = settings.translucency;
    look.backgroundPath = settings.backgroundPath;
    look.backgroundStrength = settings.backgroundStrength;
    return look;
}

View hairlineOver(View content, const Shape& shape, const TarvikMacTheme& theme)
{
    // The line only decorates: clicks reach the content beneath it.
    return content.overlay(shape.stroke(macTone(TarvikMacTone::hairline, theme), 1).allowsHitTesting(false));
}

// This platform draws glass in its opaque look, in the colours of the appearance the theme
// switches the window to.
View macGlass(View content, TarvikGlassStyle style, const Shape& shape, std::optional<Color> tint,
              const TarvikMacTheme& theme)
{
    // Glass takes a named colour, so a plain tint is wrapped as a fixed one; without a tint the
    // glass gets none.
    std::optional<tarvik::NamedColor> named;
    if (tint)
        named = tarvik::NamedColor::fixed(*tint);
    // The scheme is set from the theme on the glass and its content, so both follow the theme
    // rather than the surrounding appearance.
    return tarvikGlass(std::move(content), style, shape, named)
        .environment<ColorSchemeKey>(theme.isDark() ? ColorScheme::dark : ColorScheme::light);
}

struct MacPanelSurface {
    View content;
    TarvikMacPanel panel;

    View body(ViewContext& context) const
    {
        const TarvikMacTheme& theme = panel.settings.theme;
        // The panel colour is used here without `panelOpacity`, and a hairline marks the edge that
        // glass would otherwise show.
        if (context.env<ReduceTransparencyKey>())
            return hairlineOver(content.background(panel.shape.fill(theme.panel())), panel.shape, theme);
        // The translucent fill goes behind the content before the glass is applied, so the glass
        // wraps both.
        const View filled = content.background(panel.shape.fill(theme.panel().opacity(panel.settings.panelOpacity())));
        return macGlass(filled, TarvikGlassStyle::regular, panel.shape, std::nullopt, theme);
    }
};

struct MacSelectionSurface {
    View content;
    TarvikMacSelection selection;

    View body(ViewContext& context) const
    {
        // Returned untouched, so an item that is not chosen gets no fill, glass or colour scheme
        // from here.
        if (!selection.isSelected)
            return content;
        const TarvikMacTheme& theme = selection.settings.theme;
        // Glass in its opaque look is the ground's own colour here, which would leave the chosen
        // item looking like the others; the plain highlight marks it where no real glass exists.
        if (context.env<ReduceTransparencyKey>() || !tarvik::GlassLook::platformGlassAvailable)
            return content.background(
                selection.shape.fill(theme.isDark() ? Color::white.opacity(0.14) : Color::black.opacity(0.08)));
        // Reached only where real glass exists and reduce transparency is off.
        return macGlass(content, TarvikGlassStyle::regularInteractive, selection.shape, std::nullopt, theme);
    }
};

struct MacControlSurface {
    View content;
    TarvikMacControl control;

    View body(ViewContext& context) const
    {
        const TarvikMacTheme& theme = control.settings.theme;
        // The tint, when given, replaces the panel colour as the fill, so a tinted button keeps
        // its colour without glass.
        if (context.env<ReduceTransparencyKey>())
            return hairlineOver(content.background(control.shape.fill(control.tint.value_or(theme.panel()))),
                                control.shape, theme);
        return macGlass(content, TarvikGlassStyle::regularInteractive, control.shape, control.tint, theme);
    }
};

} // namespace

// The parameter hides the member of the same name: `surfaceLook` reads the caller's full settings
// and the member keeps the reduced copy.
TarvikMacPanel::TarvikMacPanel(const TarvikMacSettings& settings, Shape shape)
    : settings(surfaceLook(settings)), shape(std::move(shape))
{}

View TarvikMacPanel::apply(View content) const
{
    // The view takes a copy of this surface, so it stays valid after a temporary such as the one
    // in `macControl` is gone.
    return MacPanelSurface{std::move(content), *this};
}

TarvikMacSelection::TarvikMacSelection(bool isSelected, const TarvikMacSettings& settings, Shape shape)
    : isSelected(isSelected), settings(surfaceLook(settings)), shape(std::move(shape))
{}

View TarvikMacSelection::apply(View content) const
{
    return MacSelectionSurface{std::move(content), *this};
}

TarvikMacControl::TarvikMacControl(const TarvikMacSettings& settings, Shape shape, std::optional<Color> tint)
    : settings(surfaceLook(settings)), shape(std::move(shape)), tint(tint)
{}

View TarvikMacControl::apply(View content) const
{
    return MacControlSurface{std::move(content), *this};
}

View macSelection(View content, bool isSelected, const TarvikMacSettings& settings, Shape shape)
{
    return TarvikMacSelection(isSelected, settings, std::move(shape)).apply(std::move(content));
}

View macControl(View content, const TarvikMacSettings& settings, Shape shape, std::optional<Color> tint)
{
    return TarvikMacControl(settings, std::move(shape), tint).apply(std::move(content));
}

TarvikMacBackground::TarvikMacBackground(const TarvikMacSettings& settings) : settings(surfaceLook(settings))
{}

View TarvikMacBackground::body() const
{
    const Color ground = settings.theme.ground();
    std::optional<LoadedImage> picture;
    if (settings.backgroundPath)
        picture = tarvik::PictureFiles::shared().picture(*settings.backgroundPath);
    // No path and a picture that does not load end alike, with the plain ground.
    if (!picture)
        return ZStack({View(ground)}).ignoresSafeArea();
    // This value counts twice, once for the picture and once for the veil over it. At 0.5 the
    // picture is drawn at half over the ground and a half-opaque veil follows, leaving a quarter
    // of the picture in the result. At 1 the veil vanishes, and at 0 only the ground is seen.
    const double shown = settings.veiledBackgroundOpacity();
    return ZStack({View(ground),
                   picture->view(true)
                       .scaledToFill()
                       .opacity(shown)
                       .frame({.maxWidth = infinity, .maxHeight = infinity})
                       .clipped()
                       .allowsHitTesting(false),
                   View(ground.opacity(1 - shown))})
        .ignoresSafeArea();
}
