#include "TarvikMacApp/Publishing/AppStoreWindow.hpp"

#include "TarvikMacApp/Gallery/DesktopAppearance.hpp"
#include "TarvikMacApp/Publishing/PageFetcher.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikUI/Publishing/AppStoreScreen.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QWindow>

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
    m_window = std::make_unique<tarvik::views::WindowHost>(
        tarvik::views::View(TarvikAppStoreScreen{close, tarvikPageFetcher()}),
        tarvik::views::WindowOptions{
            .title = "App Store",
            .defaultSize = {390, 844},
            .minimumSize = {320, 480},
            .environment = TarvikDesktopAppearance::read().environment(),
            .position = tarvik::views::Point{static_cast<double>(main.right() + 16), static_cast<double>(main.top())},
        });
    m_window->show();
}
