#pragma once

#include <functional>
#include <optional>
#include <string>

// Answers the key for a provider id. The lookup must be safe to call from any thread.
struct TarvikCredentials {
    std::function<std::optional<std::string>(const std::string& provider)> lookup;

    // The lookup's key, or none when it answers none or the empty string.
    std::optional<std::string> key(const std::string& provider) const;
};
