#include "TarvikMacApp/Gallery/GalleryDemo.hpp"

#include "TarvikUI/Gallery/Gallery.hpp"
#include "TarvikUI/Gallery/GalleryArguments.hpp"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>

bool TarvikGalleryDemo::opensPage(std::string_view flag)
{
    static constexpr std::array<std::string_view, 8> flags{
        "-demoGallery", "-demoChrome", "-autoAdd",       "-autoMCP",
        "-autoPlugins", "-autoModel",  "-autoModelMenu", "-noAutoSheets",
    };
    return std::ranges::find(flags, flag) != flags.end();
}

tarvik::views::View TarvikGalleryDemo::make(std::vector<std::string> arguments)
{
    return tarvik::views::View(TarvikGalleryView{}).environment<TarvikGalleryArgumentsKey>(std::move(arguments));
}

std::vector<std::string> TarvikGalleryDemo::launchArguments()
{
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments())
        arguments.push_back(argument.toStdString());
    return arguments;
}
