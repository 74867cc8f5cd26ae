#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>

namespace tarvik {
class LaunchArguments;
}

// "-deadcontrols <file or folder>": scans the interface source files there (".swift", links not
// followed) for controls that do nothing, prints one line per finding and ends: 1 when it found
// any, 0 when none, 2 when the input cannot be read. Runs without a window.
struct TarvikDeadControlsLaunch {
    std::filesystem::path input;

    // The most files one run reads, and the largest file it reads; what lies beyond is named, not read.
    static constexpr std::size_t mostFiles = 5000;
    static constexpr std::uintmax_t largestFile = std::uintmax_t(10) << 20;

    // Nothing unless "-deadcontrols" is followed by a path.
    static std::optional<TarvikDeadControlsLaunch> from(const tarvik::LaunchArguments& arguments);

    int run(std::FILE* out, std::FILE* err) const;
};
