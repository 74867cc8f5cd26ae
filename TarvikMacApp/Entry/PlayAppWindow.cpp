#include "TarvikMacApp/Entry/PlayAppWindow.hpp"

#include "TarvikMacApp/Gallery/DesktopAppearance.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/TarvikDrive/DriveTarget.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QGuiApplication>

using namespace tarvik::views;

Size TarvikPlayAppPreview::windowSize(TarvikPreviewDevice device)
{
    const Size screen = device == TarvikPreviewDevice::phone ? Size{390, 844} : Size{1280, 800};
    return {screen.width + 2 * margin, screen.height + 2 * margin};
}

TarvikPreviewDevice TarvikPlayAppPreview::deviceFor(const TarvikAppDocument& document)
{
    if (document.platform)
        if (const auto platform = tarvik::enumFromRawName<TarvikPlatform>(*document.platform))
            return TarvikPreviewTarget::device(*platform);
    return TarvikPreviewDevice::phone;
}

View TarvikPlayAppPreview::body(ViewContext& context) const
{
    const auto path = context.state<std::vector<std::string>>("path");
    const auto app = store;
    return View(TarvikDevicePreview(device, {},
                                    [app, path] {
                                        return View(TarvikAppRuntimeView(app, path))
                                            .coordinateSpace(std::string(TarvikDriveSpace::name));
                                    }))
        .padding(margin);
}

int playInWindow(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device)
{
    const std::string title = store->document.peek().name;
    WindowHost window(View(TarvikPlayAppPreview{std::move(store), device}),
                      {.title = title,
                       .defaultSize = TarvikPlayAppPreview::windowSize(device),
                       .minimumSize = {240, 320},
                       .environment = TarvikDesktopAppearance::read().environment()});
    window.show();
    // Closing the window ends the process.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QGuiApplication::exec();
}
