#pragma once

#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"
#include "TarvikUI/Drive/DriveSession.hpp"
#include "TarvikUI/Versions/VersionHistory.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/View.hpp"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::views {
class WindowHost;
}

// An agent walking the running app in the preview: its drive session, and the screens opened on
// the way, kept as the navigation path the runtime view shows.
struct TarvikPlayAppDrive {
    TarvikPlayAppDrive(std::string name, tarvik::views::Color tint, std::shared_ptr<TarvikAppStore> store,
                       tarvik::MainQueue& queue = tarvik::MainQueue::shared())
        : session(std::move(name), tint, queue), store(std::move(store))
    {}

    TarvikDriveSession session;
    tarvik::views::Tracked<std::vector<std::string>> path;
    std::shared_ptr<TarvikAppStore> store;

    // Opens the screen as the app's own links do: the app's first screen is its root, any other
    // is pushed onto the path unless it is shown already.
    void open(const std::string& screen);
};

// What the preview window does for the views inside it: its full-screen state, showing an
// exported project, and the sheets that publish the app on the web and send it to a phone.
struct TarvikPlayAppWindowActions {
    std::function<void(bool)> setFullScreen = [](bool) {};
    std::function<void(const std::filesystem::path&)> showFolder = [](const std::filesystem::path&) {};
    std::function<void()> openWebPublishSheet = [] {};
    std::function<void()> openRunOnDeviceSheet = [] {};

    // What a window playing the store's app does: the file manager, and the sharing sheets over the
    // window that plays it.
    static std::shared_ptr<TarvikPlayAppWindowActions> forApp(const std::shared_ptr<TarvikAppStore>& store);
    // Full screen becomes the window's own state.
    void joinWindow(tarvik::views::WindowHost& window);
};

// Shows a folder in the desktop's file manager (FileManager1 over D-Bus), else opens it.
void tarvikShowInFileManager(const std::filesystem::path& folder);

// A running app in its device frame, as the preview window shows it. The app's screen is the
// drive's coordinate space, so marked controls report where they are drawn on it, and the screen
// scrolls to the target the drive asks to see.
struct TarvikPlayAppPreview {
    std::shared_ptr<TarvikAppStore> store;
    TarvikPreviewDevice device = TarvikPreviewDevice::phone;
    // The agent walking the app, when one does: its cursor is drawn over the screen, the names it
    // was refused are listed under the frame, and its targets are measured on the app's screen.
    std::shared_ptr<TarvikPlayAppDrive> drive = nullptr;
    // What the window does on the preview's behalf; nothing without one.
    std::shared_ptr<TarvikPlayAppWindowActions> actions = std::make_shared<TarvikPlayAppWindowActions>();
    // The versions the window has played, when it keeps them: from two on, a strip under the
    // output actions opens them, and running one plays its document.
    std::shared_ptr<TarvikVersionHistory> history = nullptr;
    // Whether the app playing was built from the backend's recordings rather than by a model, which
    // a line under the frame says; nothing is said without one.
    std::shared_ptr<tarvik::views::Tracked<bool>> recorded = nullptr;

    // The room around the frame inside the window, in points.
    static constexpr double margin = 24;
    // The row of output actions under the frame, and the room above it.
    static constexpr double actionsHeight = 44;
    static constexpr double actionsGap = 12;
    // The window's first size: the device's screen and the margin around it.
    static tarvik::views::Size windowSize(TarvikPreviewDevice device);
    // The device a document is previewed on when none is asked for: its platform's, else a phone.
    static TarvikPreviewDevice deviceFor(const TarvikAppDocument& document);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;

private:
    // The device frame with the app on the path, and the walk's notes when an agent walks it.
    tarvik::views::View framed(tarvik::views::Binding<std::vector<std::string>> path) const;
};

// Shows the store's app in a preview window titled with the document's name, until the window is
// closed; returns the exit status. Needs a running Qt application with a display. With a package,
// the window plays each new document the package holds on disk and keeps it as a version; each
// version kept is printed to `out` as one line.
int playInWindow(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device,
                 std::shared_ptr<TarvikPlayAppDrive> drive = nullptr,
                 const std::optional<std::filesystem::path>& package = std::nullopt, std::FILE* out = stdout);

// The line printed for a version the window keeps: "Version ", its name, ": " and its message.
std::string tarvikVersionLine(const TarvikVersion& version);
