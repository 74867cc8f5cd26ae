#pragma once

#include "TarvikViews/Toolbar.hpp"

#include <functional>

namespace tarvik::views {

// A command of the application, reached by its key from any window the process shows whatever has
// the focus there, before the window's views see the key: what an application menu's item is where
// there is one. It holds while the object lives. A process that adds none hands every key to its
// views, so an app document played in a window gets the keys an application would take.
class ApplicationCommand {
public:
    ApplicationCommand(KeyboardShortcut shortcut, std::function<void()> action);
    ~ApplicationCommand();
    ApplicationCommand(const ApplicationCommand&) = delete;
    ApplicationCommand& operator=(const ApplicationCommand&) = delete;

    // Runs the command of the key pressed; false when no command has that key.
    static bool run(const KeyPress& press);

private:
    KeyboardShortcut m_shortcut;
    std::function<void()> m_action;
};

} // namespace tarvik::views
