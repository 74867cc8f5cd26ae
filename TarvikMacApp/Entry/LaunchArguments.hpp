#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The process's argument list, the executable's path at index 0. A flag is an argument equal to
// the flag's text as a whole; only its first occurrence counts.
class LaunchArguments {
public:
    explicit LaunchArguments(std::vector<std::string> arguments) : m_arguments(std::move(arguments)) {}
    LaunchArguments(int argc, const char* const* argv);

    const std::vector<std::string>& all() const { return m_arguments; }
    bool has(std::string_view flag) const;
    // The argument `offset` places after the first occurrence of `flag` (1: the one right after
    // it); none when the flag is absent or the list ends sooner.
    std::optional<std::string> value(std::string_view flag, std::size_t offset = 1) const;

private:
    std::vector<std::string> m_arguments;
};

} // namespace tarvik
