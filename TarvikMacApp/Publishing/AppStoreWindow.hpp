#pragma once

#include <memory>

class QWindow;

namespace tarvik::views {
class WindowHost;
}

// "-appstore": the App Store screen in a phone-sized window of its own beside the main window; the
// screen's menu button closes it.
class TarvikAppStoreWindow {
public:
    explicit TarvikAppStoreWindow(QWindow& mainWindow);
    ~TarvikAppStoreWindow();
    TarvikAppStoreWindow(const TarvikAppStoreWindow&) = delete;
    TarvikAppStoreWindow& operator=(const TarvikAppStoreWindow&) = delete;

    // Opens the window, unless it is open already.
    void open();
    bool isOpen() const { return m_window != nullptr; }

private:
    QWindow& m_mainWindow;
    std::unique_ptr<tarvik::views::WindowHost> m_window;
    // Expires with this object, so a close posted before its end does nothing after it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
