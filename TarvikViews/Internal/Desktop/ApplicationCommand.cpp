#include "TarvikViews/ApplicationCommand.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace tarvik::views {

namespace {

// The commands that live now, on the main thread only, as the windows that run them.
std::vector<const ApplicationCommand*>& liveCommands()
{
    static std::vector<const ApplicationCommand*> commands;
    return commands;
}

} // namespace

ApplicationCommand::ApplicationCommand(KeyboardShortcut shortcut, std::function<void()> action)
    : m_shortcut(std::move(shortcut)), m_action(std::move(action))
{
    liveCommands().push_back(this);
}

ApplicationCommand::~ApplicationCommand()
{
    std::erase(liveCommands(), this);
}

bool ApplicationCommand::run(const KeyPress& press)
{
    const auto& commands = liveCommands();
    const auto found = std::find_if(commands.begin(), commands.end(), [&](const ApplicationCommand* command) {
        return command->m_shortcut.matches(press);
    });
    if (found == commands.end())
        return false;
    // Copied: the command may end the object that holds it.
    const std::function<void()> action = (*found)->m_action;
    action();
    return true;
}

} // namespace tarvik::views
