#include "TarvikMacApp/Entry/MacWindowContent.hpp"

#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;

View TarvikMacWindowContent::body(ViewContext&) const
{
    TarvikMacModel* const owner = model;
    const TarvikMacSettings& settings = owner->library.get().settings;
    const View main = TarvikMacWindowShell{owner};
    return main.frame({.minWidth = 900, .minHeight = 600})
        .environment<ColorSchemeKey>(ColorScheme::light)
        .transformEnvironment(
            [settings](const EnvironmentValues& environment) { return withMacSettings(environment, settings); })
        .onChange(
            settings.theme, [owner](const TarvikMacTheme&, const TarvikMacTheme&) { owner->applyAppearance(); }, true)
        .onAppear(startupTask);
}

View TarvikMacWindowShell::body(ViewContext&) const
{
    const TarvikMacTheme theme = model->library.get().settings.theme;
    return ZStack(
        {View(theme.ground()), Text("ViruviRedaro")
                                   .font(Font::system(22, Font::Weight::semibold))
                                   .foregroundColor(theme.isDark() ? Color::white : Color::black.opacity(0.7))});
}
