#pragma once

#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikMacApp/Entry/LaunchArguments.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

// One thing the start-up task does for the launch arguments it was given.
struct StartupStep {
    enum class Kind {
        redirectOutput, // standard output onto the file named by `text`
        printArguments, // every launch argument on a line of its own, then the end, status 0
        unavailable,    // the mode of the flag in `text` is not part of this build: one line, status 2
        installMenuBar,
        startProbe,   // a task of its own, run once the start-up task is done, for the flag in `text`
        enablePet,    // the desktop companion switched on
        startPairing, // pairing with the code typed in `text` (the value after "-code"; may not parse)
        openGallery,  // the gallery window of the switch in `text`, beside the main window
        openAppStore, // the App Store screen's window, beside the main window
        openMaking    // the making window, beside the main window, at the tool named by `text` (empty: home)
    };

    Kind kind;
    std::string text = {};

    friend bool operator==(const StartupStep&, const StartupStep&) = default;
};

// What "--help" prints: the launch arguments this build reads.
std::string launchUsage();

// The steps that apply to `arguments`, in the order they run. A flag without the values it needs
// is left out, as is any argument nobody reads. Steps that end the process stop the walk there;
// the probes are only started by it, so they run after everything listed behind them.
std::vector<StartupStep> startupSteps(const LaunchArguments& arguments);

// What the steps do outside standard output.
struct StartupHooks {
    std::function<void()> installMenuBar;
    // Switches the desktop companion on.
    std::function<void()> enablePet;
    // Starts pairing with the code, or with a fresh one when there is none.
    std::function<void(std::optional<TarvikPairingCode> code)> startPairing;
    // Opens the gallery window of a known gallery switch (the whole argument).
    std::function<void(const std::string& argument)> openGallery = {};
    std::function<void()> openAppStore = {};
    // Opens the making window at `tool`'s request step (none: at home), making `request` when given.
    std::function<void(std::optional<std::string> tool, const std::string& request)> openMaking = {};
    // Runs `task` on the main thread once the current work there is done.
    std::function<void(std::function<void()> task)> startTask;
    // Ends the process with `status`; nothing after it runs.
    std::function<void(int status)> endProcess;
};

// Runs the steps for `arguments` on the main thread.
void runStartupTask(const LaunchArguments& arguments, const StartupHooks& hooks);

} // namespace tarvik
