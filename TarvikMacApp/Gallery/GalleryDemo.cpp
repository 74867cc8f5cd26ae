/*
 * Puts the showcase page and its chrome demo behind a single window. opensPage tells the window
 * code which switches belong together, and make passes the launch arguments and a factory for the
 * chrome demo down through the environment, where the views pick them up.
 */
#include "TarvikMacApp/Gallery/GalleryDemo.hpp"

#include "TarvikMacApp/Gallery/ChromeDemo.hpp"
#include "TarvikUI/Gallery/Gallery.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"

#include <algorithm>
#include <array>

// Compares whole flags, so a value must be cut off first: "-barVariant" is found, "-barVariant=3"
// is not.
bool TarvikGalleryDemo::opensPage(std::string_view flag)
{
    static constexpr auto flags = std::to_array<std::string_view>({
        "-demoGallery",   "-autoAdd",         "-autoMCP",      "-autoPlugins",      "-autoModel",
        "-autoModelMenu", "-noAutoSheets",    "-demoChrome",   "-demoPreview",      "-demoPreviewPhoto",
        "-demoDialog",    "-demoDialogBuilt", "-demoVersions", "-demoVersionsOpen", "-demoUsageLow",
        "-demoStart",     "-demoStartSecond", "-emptySidebar", "-autoDrawer",       "-autoContextFocus",
        "-barVariant",
    });
    return std::ranges::find(flags, flag) != flags.end();
}

tarvik::views::View TarvikGalleryDemo::make(std::vector<std::string> arguments)
{
    return tarvik::views::View(TarvikGalleryView{})
        .environment<TarvikGalleryChromeKey>([] { return tarvik::views::View(ChromeDemoView{}); })
        .environment<TarvikGalleryArgumentsKey>(std::move(arguments));
}
