#include "TarvikMacApp/Publishing/AppStoreWindow.hpp"

#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/Publishing/PageFetcher.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikUI/Publishing/AppStoreScreen.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QScreen>
#include <QWindow>

#include <algorithm>

TarvikAppStoreWindow::TarvikAppStoreWindow(QWindow& mainWindow) : m_mainWindow(mainWindow)
{}

TarvikAppStoreWindow::~TarvikAppStoreWindow() = default;

void TarvikAppStoreWindow::open()
{
    if (m_window)
        return;
    // The window goes after the event that asked for it is done with the window's views.
    const auto close = [this, alive = std::weak_ptr<bool>(m_alive)] {
        tarvik::MainQueue::shared().post([this, alive] {
            if (alive.lock())
                m_window.reset();
        });
    };
    const QRect main = m_mainWindow.frameGeometry();
    int x = main.right() + 16;
    // On a screen with no room beside the main window it keeps to the screen's right edge.
    if (const QScreen* screen = m_mainWindow.screen())
        x = std::max(screen->availableGeometry().left(), std::min(x, screen->availableGeometry().right() - 390));
    m_window = std::make_unique<tarvik::views::WindowHost>(
        tarvik::views::View(TarvikAppStoreScreen{close, tarvikPageFetcher()}),
        tarvik::views::WindowOptions{
            .title = "App Store",
            .defaultSize = {390, 844},
            .minimumSize = {320, 480},
            .environment = TarvikDesktopAppearance::read().environment(),
            .position = tarvik::views::Point{static_cast<double>(x), static_cast<double>(main.top())},
        });
    m_window->show();
}
