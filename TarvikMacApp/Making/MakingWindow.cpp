#include "TarvikMacApp/Making/MakingWindow.hpp"

#include "TarvikMacApp/AppWindows/DesktopAppearance.hpp"
#include "TarvikMacApp/Gallery/GalleryWindows.hpp"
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
        // Placed as the gallery's windows are: beside the main window, wholly on the screen's free
        // area with its title bar, cut to that area where it is lower than a phone.
        const QRect main = m_mainWindow.frameGeometry();
        const QRect available = m_mainWindow.screen() ? m_mainWindow.screen()->availableGeometry() : main;
        const double titleBar = std::max(0, m_mainWindow.geometry().top() - main.top());
        const tarvik::views::Rect placed = TarvikGalleryWindows::placement(
            {double(main.x()), double(main.y()), double(main.width()), double(main.height())},
            {double(available.x()), double(available.y()), double(available.width()), double(available.height())}, 0,
            {390, 844}, titleBar);
        m_window = std::make_unique<tarvik::views::WindowHost>(
            tarvik::views::View(TarvikMakingScreen{m_making.get(), close}),
            tarvik::views::WindowOptions{
                .title = "Make",
                .defaultSize = {placed.width, placed.height},
                .minimumSize = {std::min(320.0, placed.width), std::min(480.0, placed.height)},
                .environment = TarvikDesktopAppearance::read().environment(),
                .position = tarvik::views::Point{placed.x, placed.y},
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
