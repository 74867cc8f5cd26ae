#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <variant>

namespace tarvik {
class LaunchArguments;
}

// "viruviredaro -buildsim [-fail RATE] [-stage SECONDS] [-poll SECONDS] [-say TEXT]": the sample
// project layer end to end, without a window. Lists the sample projects, makes a version of the
// first, builds it through the simulated pipeline printing each list of its builds, each state and
// the widget snapshot each state leaves, prints the finished build, streams the reply to TEXT and
// shows the sample beta, account and brain records. Status 0 when the build succeeded, 1 when it
// failed, 2 for arguments it cannot use.
struct TarvikBuildSimLaunch {
    double failureRate = 0.2;
    std::chrono::duration<double> stage{0.4};
    std::chrono::duration<double> poll{0.1};
    std::string say = "Make the landing page";

    // Longer waits than this are refused: a run is something to watch.
    static constexpr double longestWait = 60;

    // The run the arguments ask for, or the sentence saying why it cannot be made.
    static std::variant<TarvikBuildSimLaunch, std::string> from(const tarvik::LaunchArguments& arguments);

    int run(std::FILE* out) const;
};
