#include "TarvikMacApp/Making/MakingWindow.hpp"

#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/Making/KieSession.hpp"
#include "TarvikMacApp/Making/Making.hpp"
#include "TarvikMacApp/Making/MakingScreen.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikViews/WindowHost.hpp"

#include <QScreen>
#include <QWindow>

#include <algorithm>

TarvikMakingWindow::TarvikMakingWindow(QWindow& mainWindow) : m_mainWindow(mainWindow)
{}

TarvikMakingWindow::~TarvikMakingWindow()
{
    // The window's views point at the making model: they go first.
    m_window.reset();
}

void TarvikMakingWindow::open(std::optional<TarvikTool> tool, const std::string& request)
{
    if (!m_window) {
        m_making = std::make_unique<TarvikMaking>(tarvikKieClient(), TarvikLibraryStore::shared(),
                                                  tarvik::MainQueue::shared().poster());
        // The window goes after the event that asked for it is done with the window's views.
        const auto close = [this, alive = std::weak_ptr<bool>(m_alive)] {
            tarvik::MainQueue::shared().post([this, alive] {
                if (!alive.lock())
                    return;
                m_window.reset();
                m_making.reset();
            });
        };
        const QRect main = m_mainWindow.frameGeometry();
        int x = main.right() + 16;
        // On a screen with no room beside the main window it keeps to the screen's right edge.
        if (const QScreen* screen = m_mainWindow.screen())
            x = std::max(screen->availableGeometry().left(), std::min(x, screen->availableGeometry().right() - 390));
        m_window = std::make_unique<tarvik::views::WindowHost>(
            tarvik::views::View(TarvikMakingScreen{m_making.get(), close}),
            tarvik::views::WindowOptions{
                .title = "Make",
                .defaultSize = {390, 844},
                .minimumSize = {320, 480},
                .environment = TarvikDesktopAppearance::read().environment(),
                .position = tarvik::views::Point{static_cast<double>(x), static_cast<double>(main.top())},
            });
        m_window->show();
    } else if (QWindow* window = m_window->window()) {
        window->requestActivate();
    }
    if (!tool)
        return;
    m_making->pick(tool);
    if (!request.empty()) {
        m_making->request.set(request);
        m_making->make();
    }
}
