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
        redirectOutput,     // standard output onto the file named by `text`
        printArguments,     // every launch argument on a line of its own, then the end, status 0
        selfTest,           // the visual self test, then the end with its status
        renderShot,         // the screen `values[0]` drawn into the PNG file `values[1]`, then the end
        renderLive,         // the screen `values[0]` in a real window, captured into `values[1]`; `values[2]`,
                            // when there, is the file the screen of a reply from a file reads
        renderInstallerArt, // the installer background drawn into the PNG file `text`, then the end
        renderAgentSheet,   // the contact sheet of the agents drawn into `text`, then the end
        renderOrbSheet,     // the contact sheet of the orb drawn into `text`, then the end
        unavailable,        // the mode of the flag in `text` is not part of this build: one line, status 2
        installMenuBar,
        startProbe,   // a task of its own, run once the start-up task is done, for the flag in `text`
        enablePet,    // the desktop companion switched on
        startPairing, // pairing with the code typed in `text` (the value after "-code"; may not parse)
        openGallery,  // the gallery window of the switch in `text`, beside the main window
        openAppStore, // the App Store screen's window, beside the main window
        openMaking    // the making window, beside the main window, at the tool named by `text` (empty: home)
    };

    // What a probe reads at start-up besides its flag (the sub-flags are looked up anywhere).
    struct ProbeValues {
        std::vector<std::string> values = {}; // the values right after the flag
        std::optional<std::string> model = {};
        std::optional<std::string> agent = {};
        std::optional<std::string> folder = {}; // after "-in"
        std::optional<std::string> sandbox = {};
        std::optional<std::string> ask = {};
        std::vector<std::string> team = {}; // read by the routing and hand-off probes only
        bool whole = false;                 // "-whole", read by the wire dump only

        friend bool operator==(const ProbeValues&, const ProbeValues&) = default;
    };

    Kind kind;
    std::string text = {};
    std::vector<std::string> values = {};
    ProbeValues probe = {};

    friend bool operator==(const StartupStep&, const StartupStep&) = default;
};

// The team a "-team" value names: split at every comma, empty pieces dropped, blanks kept; the
// default team when there is no value.
std::vector<std::string> startupTeam(const std::optional<std::string>& value);

// Whether the steps end with a mode that runs in a process of its own, without the window, the tray
// item, the person's library or a running instance: the argument list, the self test, the
// renderers and the contact sheets.
bool startupRunsAlone(const std::vector<StartupStep>& steps);

// Reopens standard output on `path`, unbuffered. A file that cannot be opened is said on standard
// error and answers false: the stream is closed by then, so nothing more could be reported.
bool redirectStartupOutput(const std::string& path);

// Runs the steps of a start that runs alone (see `startupRunsAlone`): the redirection of standard
// output and the mode that ends the process. `drawingMode` runs every mode but the argument list
// and answers the status the process ends with. Answers that status.
int runAloneStartup(const LaunchArguments& arguments, const std::vector<StartupStep>& steps,
                    const std::function<int(const StartupStep& mode)>& drawingMode);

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
    // The body of a probe or scenario task, run by `startTask`: it ends the process itself.
    std::function<void(const StartupStep& probe)> runProbe = {};
    // Ends the process with `status`; nothing after it runs.
    std::function<void(int status)> endProcess;
};

// Runs the steps for `arguments` on the main thread.
void runStartupTask(const LaunchArguments& arguments, const StartupHooks& hooks);

} // namespace tarvik
