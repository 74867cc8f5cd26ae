#pragma once

#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <optional>
#include <string>

class QWindow;

namespace tarvik::views {

namespace detail {
class Graph;
}

// Normal windows stack as the person arranges them; floating ones stay above every other window.
enum class WindowLevel { normal, floating };

struct WindowOptions {
    std::string title;
    Size defaultSize = {1100, 720};
    Size minimumSize = {640, 480};
    EnvironmentValues environment = {};
    // Panels: a floating window is a tool window that stays on top and leaves the task bar alone.
    WindowLevel level = WindowLevel::normal;
    // No title bar or frame: the content is the whole window.
    bool borderless = false;
    // What the content leaves undrawn shows the desktop behind the window.
    bool transparentBackground = false;
    // False: showing or clicking the window leaves keyboard focus where it was.
    bool takesFocus = true;
    // Shown on every virtual desktop rather than on the one it opened on.
    bool onEveryDesktop = false;
    // The top-left corner on the desktop; unset lets the window system place it.
    std::optional<Point> position = std::nullopt;
};

// A top-level Qt window that shows a view tree: it draws at the screen's scale, turns mouse,
// wheel, key and input-method events into the tree's events, shows the pointer the hovered view
// asks for and its tooltip in a small popup once the pointer rests, and runs frames (on its main
// queue, timers and animations) only while something changes.
class WindowHost {
public:
    WindowHost(View root, WindowOptions options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void show();
    void setTitle(const std::string& title);
    detail::Graph& graph();
    QWindow* window();

private:
    class Window;
    std::unique_ptr<Window> m_window;
};

} // namespace tarvik::views
