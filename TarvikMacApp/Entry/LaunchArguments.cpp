/*
 * Answers what follows a flag by finding its first exact match in a copy of argv and counting
 * places from there.
 */
#include "TarvikMacApp/Entry/LaunchArguments.hpp"

#include <algorithm>

namespace tarvik {

LaunchArguments::LaunchArguments(int argc, const char* const* argv) : m_arguments(argv, argv + argc)
{}

bool LaunchArguments::has(std::string_view flag) const
{
    return std::find(m_arguments.begin(), m_arguments.end(), flag) != m_arguments.end();
}

std::optional<std::string> LaunchArguments::value(std::string_view flag, std::size_t offset) const
{
    const auto found = std::find(m_arguments.begin(), m_arguments.end(), flag);
    if (found == m_arguments.end())
        return std::nullopt;
    // In {app, -generate, image, a cat} the flag is at 1, so offset 2 gives index 3, "a cat".
    const auto index = static_cast<std::size_t>(found - m_arguments.begin()) + offset;
    if (index >= m_arguments.size())
        return std::nullopt;
    return m_arguments[index];
}

} // namespace tarvik
