#pragma once

#include "TarvikServices/Toolbox/Tool.hpp"

#include <memory>
#include <optional>
#include <string>

class QWindow;
class TarvikMaking;

namespace tarvik::views {
class WindowHost;
}

// "-make": the making window, phone-sized, beside the main window; closing it closes it alone.
class TarvikMakingWindow {
public:
    explicit TarvikMakingWindow(QWindow& mainWindow);
    ~TarvikMakingWindow();
    TarvikMakingWindow(const TarvikMakingWindow&) = delete;
    TarvikMakingWindow& operator=(const TarvikMakingWindow&) = delete;

    // Opens the window (or brings the open one forward): at home, or at the request step of `tool`;
    // a request given with it is made at once.
    void open(std::optional<TarvikTool> tool = std::nullopt, const std::string& request = {});
    bool isOpen() const { return m_window != nullptr; }

private:
    QWindow& m_mainWindow;
    std::unique_ptr<TarvikMaking> m_making;
    std::unique_ptr<tarvik::views::WindowHost> m_window;
    // Expires with this object, so a close posted before its end does nothing after it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
