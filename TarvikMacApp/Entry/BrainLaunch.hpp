#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace tarvik {
class LaunchArguments;
}

// "-brain FOLDER [-json] [-since FILE] [-ask TEXT] [-plan FILE]": builds the brain of a folder as
// opening it does and prints what was asked of it, without a window. Writes nothing anywhere.
struct TarvikBrainLaunch {
    std::string folder;
    bool json = false;
    std::optional<std::string> since;
    std::optional<std::string> ask;
    std::optional<std::string> plan;

    // Nothing unless "-brain" is followed by a folder.
    static std::optional<TarvikBrainLaunch> from(const tarvik::LaunchArguments& arguments);

    // Prints to `out` and returns the exit status: 0, or 2 with one sentence on `err` naming the
    // folder or file that did not read.
    int run(std::FILE* out, std::FILE* err) const;
};
