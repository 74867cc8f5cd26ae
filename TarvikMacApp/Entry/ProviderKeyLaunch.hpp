#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <variant>

namespace tarvik {
class LaunchArguments;
}

// "-providerkey anthropic|openai|xai|kimi|kie": reads one key from standard input (not echoed on a
// terminal) and stores it as the person's own key for that provider; an empty line removes the
// stored one. The key is never printed.
struct TarvikProviderKeyLaunch {
    // The longest line taken as a key: far beyond any provider's key, and a bound on what is read.
    static constexpr std::size_t longestKey = 4096;

    std::string provider;

    // The launch, or the sentence saying what is wrong with its arguments.
    static std::variant<TarvikProviderKeyLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    // Reads the key from `input` (a descriptor), stores it and says so on `out`; a failure goes to
    // `errors`. Returns the exit status: 0 when the key was stored or removed, 1 when it could not
    // be read or kept.
    int run(int input, std::FILE* out, std::FILE* errors) const;
};
