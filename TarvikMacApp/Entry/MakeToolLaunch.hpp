#pragma once

#include <cstdio>
#include <string>
#include <variant>

namespace tarvik {
class LaunchArguments;
}

// "-maketool <tool kind> "<brief>"": the builder agent produces one deliverable of the tool for
// the brief, printed as it is written, then its title, file extension and the model's reading of
// the brief. The model is reached as a build reaches it: signed in, through the backend.
struct TarvikMakeToolLaunch {
    std::string tool;
    std::string brief;

    // The launch, or the sentence saying what is wrong with its arguments.
    static std::variant<TarvikMakeToolLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    // Returns the exit status: 0 when a deliverable came back, 1 with "tool failed: " and why. A
    // byte arriving on `quitSignals` cancels the call.
    int run(int quitSignals, std::FILE* out) const;
};
