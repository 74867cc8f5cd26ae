#include "TarvikMacApp/Entry/MacWindowContent.hpp"

#include "TarvikMacApp/ClassicWindow/MacWindow.hpp"
#include "TarvikMacApp/Library/MacEnvironment.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbWindow/OrbWindow.hpp"

using namespace tarvik::views;

View TarvikMacWindowContent::body(ViewContext& context) const
{
    TarvikMacModel* const owner = model;
    const TarvikMacSettings& settings = owner->library.get().settings;
    // Before the window's views are made, which read the palette; a change of theme or font
    // changes the environment below, so every view is made again with the new palette.
    Dad::usePalette(settings.theme, settings.font);
    const View main = classic ? classicWindow(context.state<bool>("launchProjectOpened", false))
                              : View(TarvikOrbWindow(*owner));
    return main.frame({.minWidth = 900, .minHeight = 600})
        .environment<ColorSchemeKey>(settings.theme.isDark() ? ColorScheme::dark : ColorScheme::light)
        .transformEnvironment(
            [settings](const EnvironmentValues& environment) { return withMacSettings(environment, settings); })
        .onChange(
            settings.theme, [owner](const TarvikMacTheme&, const TarvikMacTheme&) { owner->applyAppearance(); }, true)
        .onAppear(startupTask);
}

View TarvikMacWindowContent::classicWindow(Binding<bool> launchProjectOpened) const
{
    TarvikMacModel* const owner = model;
    // The account is taken up once the kept sign-in has been looked for, and again whenever the
    // signed-in address changes, as the main window does.
    const std::string account = owner->restoring.get() ? std::string() : "ready:" + owner->auth.stage().text;
    return View(TarvikMacWindow{owner})
        .onChange(
            account,
            [owner, launchProjectOpened](const std::string&, const std::string& now) {
                if (now.empty())
                    return;
                owner->adoptAccount();
                // The project named at launch is opened once, when the window first has its library.
                if (launchProjectOpened.get())
                    return;
                launchProjectOpened.set(true);
                if (const auto folder = TarvikOrbWindow::launchProject();
                    folder && owner->projectPath.peek() != *folder)
                    owner->open(std::filesystem::path(*folder));
            },
            true);
}
