#include "TarvikMacApp/Entry/PlayAppWindow.hpp"

#include "TarvikMacApp/Entry/AppWindowSheets.hpp"
#include "TarvikMacApp/Entry/AppWindows.hpp"
#include "TarvikMacApp/Gallery/DesktopAppearance.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/AppRuntime/AppRuntimeView.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/TarvikDrive/DriveTarget.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"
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

void TarvikPlayAppDrive::open(const std::string& screen)
{
    const TarvikScreenDoc* root = store->document.peek().firstScreen();
    if (root && root->id == screen) {
        path = std::vector<std::string>{};
        return;
    }
    if (path.peek().empty() || path.peek().back() != screen)
        path.mutate([&](auto& entries) { entries.push_back(screen); });
}

View TarvikPlayAppPreview::body(ViewContext& context) const
{
    const auto app = store;
    const auto walk = drive;
    if (!walk) {
        const auto path = context.state<std::vector<std::string>>("path");
        return View(TarvikDevicePreview(device, {},
                                        [app, path] {
                                            return View(TarvikAppRuntimeView(app, path))
                                                .coordinateSpace(std::string(TarvikDriveSpace::name));
                                        }))
            .padding(margin);
    }
    // A window gathers the frames as its frame begins, before the controls that came with it have
    // been laid out: depending on them draws the preview once more, with the frames where they are.
    static_cast<void>(walk->session.targets.get());
    std::vector<TarvikLiveCursor> cursors;
    if (const auto& cursor = walk->session.cursor.get())
        cursors.push_back(*cursor);
    // Where the marked controls are drawn on the app's screen, and that screen's size. The frames
    // are gathered around the whole preview, once the screen inside it has been laid out.
    const View preview =
        View(TarvikDevicePreview(device, std::move(cursors), [app, walk] {
            return View(TarvikAppRuntimeView(app, Binding<std::vector<std::string>>(walk->path)))
                .coordinateSpace(std::string(TarvikDriveSpace::name))
                .onSizeChange([walk](Size size) {
                    TarvikDriveTargets targets = walk->session.targets.peek();
                    targets.size = size;
                    walk->session.targets = std::move(targets);
                });
        })).onPreferenceChange<TarvikDriveTargetKey>([walk](const TarvikDriveTargetKey::Value& frames) {
            TarvikDriveTargets targets = walk->session.targets.peek();
            targets.frames = frames;
            walk->session.targets = std::move(targets);
        });
    const std::vector<std::string>& refused = walk->session.refused.get();
    if (refused.empty())
        return preview.padding(margin);
    return VStack(VStackOptions{.spacing = 8},
                  {
                      preview,
                      Text(TarvikL10n::s("drive.refused", {tarvik::text::joined(refused, ", ")}))
                          .font(Font::system(12))
                          .foregroundStyle(Color::gray)
                          .lineLimit(2),
                  })
        .padding(margin);
}

int playInWindow(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device,
                 std::shared_ptr<TarvikPlayAppDrive> drive)
{
    const std::string title = store->document.peek().name;
    // Where a shared app opened from this window (its run-on-device link) gets its own window.
    TarvikAppWindows opened;
    const auto played = store;
    WindowHost window(
        TarvikAppWindowSheets::window(View(TarvikPlayAppPreview{std::move(store), device, std::move(drive)}), played),
        {.title = title,
         .defaultSize = TarvikPlayAppPreview::windowSize(device),
         .minimumSize = {240, 320},
         .environment = TarvikDesktopAppearance::read().environment()});
    window.show();
    // Closing the window ends the process.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    return QGuiApplication::exec();
}
