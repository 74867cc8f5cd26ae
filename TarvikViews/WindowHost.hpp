#pragma once

#include "TarvikViews/Forward.hpp"
#include "TarvikViews/View.hpp"

#include <memory>
#include <string>

namespace tarvik::views {

struct WindowOptions {
    std::string title;
    Size defaultSize = {1100, 720};
    Size minimumSize = {640, 480};
    EnvironmentValues environment = {};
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

private:
    class Window;
    std::unique_ptr<Window> m_window;
};

} // namespace tarvik::views
