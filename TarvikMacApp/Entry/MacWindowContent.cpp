#include "TarvikMacApp/Entry/MacWindowContent.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"

using namespace tarvik::views;

View TarvikMacWindowContent::body(ViewContext&) const
{
    TarvikMacModel* const owner = model;
    const TarvikMacSettings& settings = owner->library.get().settings;
    // Before the window's views are made, which read the palette; a change of theme or font
    // changes the environment below, so every view is made again with the new palette.
    Dad::usePalette(settings.theme, settings.font);
    const View main = TarvikOrbWindow(*owner);
    return main.frame({.minWidth = 900, .minHeight = 600})
        .environment<ColorSchemeKey>(settings.theme.isDark() ? ColorScheme::dark : ColorScheme::light)
        .transformEnvironment(
            [settings](const EnvironmentValues& environment) { return withMacSettings(environment, settings); })
        .onChange(
            settings.theme, [owner](const TarvikMacTheme&, const TarvikMacTheme&) { owner->applyAppearance(); }, true)
        .onAppear(startupTask);
}
