#pragma once

#include "TarvikPlatform/WorkHandoff.hpp"
#include "TarvikUI/AppRuntime/DevicePreview.hpp"

#include <functional>
#include <list>
#include <memory>
#include <string>

class TarvikAppStore;

namespace tarvik::views {
class WindowHost;
}

// The app windows of this process: each plays one app in its device frame with its sharing
// sheets; closing one closes it alone. One object per process, installed while it lives, so that
// links handed to the application and the run-on-device sheet's "open" reach it.
class TarvikAppWindows {
public:
    TarvikAppWindows();
    ~TarvikAppWindows();
    TarvikAppWindows(const TarvikAppWindows&) = delete;
    TarvikAppWindows& operator=(const TarvikAppWindows&) = delete;

    // The installed one; none in a process without app windows.
    static TarvikAppWindows* current();

    void open(std::shared_ptr<TarvikAppStore> store, TarvikPreviewDevice device);
    // Fetches the shared app the code names on a worker and opens its window; `onFailure` gets the
    // sentence saying why it could not.
    void openShared(const std::string& code, std::function<void(const std::string&)> onFailure);
    std::size_t count() const { return m_windows.size(); }

    // The sentence for a failed fetch of a shared app.
    static std::string fetchFailure(const std::exception& error);

private:
    class CloseWatcher;
    struct Entry {
        std::unique_ptr<tarvik::views::WindowHost> host;
        std::unique_ptr<CloseWatcher> watcher;
    };
    std::list<Entry> m_windows;
    tarvik::WorkHandoff m_work;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
