/*
 * Overwrites the shared palette variables in place, so code that reads them afterwards gets the
 * new values. The constants hired, badge and Font::mono keep theirs under every theme and font.
 */
#include "TarvikMacApp/OrbTheme/Dad.hpp"

#include "TarvikMacApp/Library/MacFont.hpp"
#include "TarvikMacApp/Library/MacTheme.hpp"

void Dad::usePalette(const TarvikMacTheme& theme, const TarvikMacFont& font)
{
    // Ink is black on the light themes and white on the dark ones; the grounds are the theme's.
    const Color inkBase = theme.isDark() ? Color::white : Color::black;
    // Only the case light gets the fixed white and warm panel; every other case takes both grounds
    // from the theme, whether isDark() holds or not.
    canvas = theme.value() == TarvikMacTheme::Case::light ? Color::white : theme.ground();
    panelWarm = theme.value() == TarvikMacTheme::Case::light ? Color::rgb(0.973, 0.969, 0.961) : theme.panel();
    ink = theme.isDark() ? Color::rgb(0.93, 0.93, 0.94) : Color::rgb(0.09, 0.09, 0.102);
    inkSecondary = inkBase.opacity(theme.isDark() ? 0.62 : 0.55);
    inkTertiary = inkBase.opacity(theme.isDark() ? 0.48 : 0.42);
    hairline = inkBase.opacity(theme.isDark() ? 0.12 : 0.07);
    fill = inkBase.opacity(theme.isDark() ? 0.08 : 0.05);
    fillHover = inkBase.opacity(theme.isDark() ? 0.14 : 0.09);
    // This copies ink and the next line may copy canvas, so both must already hold the new theme's
    // values.
    action = ink;
    onAction = theme.isDark() ? canvas : Color::white;

    using Weight = tarvik::views::Font::Weight;
    Font::title = font.font(22, Weight::semibold);
    Font::row = font.font(13, Weight::medium);
    Font::rowSub = font.font(11.5, Weight::regular);
    Font::body = font.font(13.5, Weight::regular);
    Font::caption = font.font(11, Weight::regular);
    Font::section = font.font(10.5, Weight::semibold);
}
