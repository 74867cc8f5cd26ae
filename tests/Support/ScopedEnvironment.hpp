#pragma once

#include <optional>
#include <string>

namespace tarvik::testing {

// Sets (or with nullopt unsets) one environment variable and puts the old value back on exit.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

} // namespace tarvik::testing
