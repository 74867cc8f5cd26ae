#pragma once

#include "TarvikMacApp/Entry/LaunchArguments.hpp"

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Where a mode that runs without a window reads and writes.
struct LaunchStreams {
    // Becomes readable when the process is asked to quit: the mode stops what it is doing.
    int interrupt = -1;
    int input = -1;
    std::FILE* out = nullptr;
    std::FILE* errors = nullptr;
};

// One launch mode, the one place that knows it: the flags that ask for it, the options it reads,
// what "--help" says of it and its line in the README's table. "--help", the unknown-option check
// and the README's table are all made from these, so a mode cannot be added without its help.
struct LaunchMode {
    // The flags that ask for the mode: any one of them.
    std::vector<std::string_view> flags;
    // The options, the mode's own flags among them, whose next argument is their value.
    std::vector<std::string_view> valued = {};
    // The options that take no value.
    std::vector<std::string_view> switches = {};
    // The first column of the README's table: how the mode is written, short.
    std::string_view synopsis;
    // The second column: what it opens or does.
    std::string_view summary;
    // Its lines of "--help", each ending in a line break.
    std::string help;
    // Runs a mode that needs no window and answers the status the process ends with; empty for a
    // mode the start-up task and the window serve.
    std::function<int(const LaunchArguments& arguments, const LaunchStreams& streams)> run = {};
};

// Every launch mode, in the order "--help" lists them; of those with a runner, the first the
// arguments ask for runs.
std::span<const LaunchMode> launchModes();

// The mode with a runner that `arguments` ask for, if any.
const LaunchMode* windowlessLaunchMode(const LaunchArguments& arguments);

// What "--help" prints: the launch arguments this build reads.
std::string launchUsage();

// The first argument that reads as an option (a "-" and a letter) that is neither a mode's flag
// nor an option of a mode the arguments ask for, and that is no known option's value; none when
// there is no such argument. The toolkit's own options and the gallery's switches count as known.
std::optional<std::string> unknownLaunchOption(const LaunchArguments& arguments);

// The rows of the README's table of launch modes, one a mode, as Markdown.
std::string launchModesTable();

} // namespace tarvik
