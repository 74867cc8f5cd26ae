#pragma once

#include "TarvikBackend/Computer/ComputerSettings.hpp"
#include "TarvikPlatform/ControlGroup.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::backend {

// What one command printed, separately, and how it ended.
struct CapturedRun {
    std::string standardOutput;
    std::string standardError;
    int exitCode = 0;
    bool timedOut = false;
};

// A computer call that cannot be served, with the HTTP status it answers.
class ComputerProblem : public std::runtime_error {
public:
    ComputerProblem(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

// The programs a sandbox is made of, found once on the server's PATH.
struct SandboxPrograms {
    std::filesystem::path bubblewrap, network, display, windowManager, keyboard, capture, viewer, bridge, python,
        limits;
    std::filesystem::path viewerPages;

    // Throws ComputerProblem (503) naming the first program or folder that is missing.
    static SandboxPrograms find();
};

struct SandboxLayout {
    int screenWidth = 1280;
    int screenHeight = 800;
    // The host account the sandbox's processes run as; none: the server's own.
    std::optional<Process::User> user{};
    // The family of control groups the sandbox's group joins: one per server.
    std::string groupFamily;
    ComputerBounds bounds{};
};

// One cloud computer: a bubblewrap sandbox with its own user (a non-root uid, no capabilities),
// mount, PID, IPC, UTS and network namespaces, outbound network through slirp4netns without the
// host's loopback, a private home folder and /tmp of bounded size, and its own Xvfb display (no
// TCP, a cookie) with a window manager. The display's socket is the only one of the host's linked
// into it, as :0. Everything it runs, the display and the host-side helpers included, is in one
// control group (bounded processes and memory) where the server may make one; its first process is
// tracked by a process descriptor. Host-side helpers run in sandboxes of their own that see the
// display and nothing the computer can write. Dropping it ends every process it started and
// removes its folder.
class Sandbox {
public:
    // Throws ComputerProblem when a part cannot be started.
    Sandbox(const SandboxPrograms& programs, const SandboxLayout& layout, std::filesystem::path folder);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    // Runs `command` with bash in the sandbox's home folder.
    CapturedRun exec(const std::string& command, std::chrono::milliseconds timeLimit) const;
    // The whole screen as PNG bytes; throws ComputerProblem when it cannot be captured.
    std::string screenshot() const;
    // Runs xdotool with these arguments against the display.
    CapturedRun input(const std::vector<std::string>& arguments) const;
    // Starts the browser viewer once; its address when it answers, nothing while it is still
    // coming up.
    std::optional<std::string> desktop();

    // Stops, then continues, every process of the sandbox and of its display.
    void pause();
    void resume();
    bool paused() const;
    // Ends every process at once (a command still running included) and removes the folder.
    void end();
    // Whether the computer's first program has ended, and with it the computer.
    bool gone() const;
    // A handle of its own on the computer's first program, readable once that has ended; none when
    // the computer has ended already.
    UniqueFd programHandle() const;

    // Ends what a server that was killed outright left in `runtimeFolder`: the computers' displays'
    // sockets and the folder itself. Their processes end with their control groups' family.
    static void removeLeftovers(const std::filesystem::path& runtimeFolder);

private:
    UniqueFd startDisplay();
    void awaitDisplay(UniqueFd& report);
    void startSandbox();
    void startNetwork();
    // Takes a handle on the program the sandbox runs, whose end ends the computer.
    void holdProgram();
    void startWindowManager();
    std::vector<std::string> sandboxArguments() const;
    // `command` run on the host in a sandbox of its own that sees the display and nothing of the
    // computer's; with `shareNetwork`, on the host's network; `binds` are folders it may write.
    std::vector<std::string> helperArguments(const std::vector<std::string>& command, bool shareNetwork,
                                             const std::vector<std::filesystem::path>& binds) const;
    std::map<std::string, std::string> helperEnvironment() const;
    // The options of a program run as the sandbox's user in all of its namespaces.
    Process::Options insideOptions(std::vector<std::string> arguments) const;
    static std::map<std::string, std::string> insideEnvironment();
    Process::Options hostOptions(std::vector<std::string> arguments) const;
    // Stops or continues every process of the computer where no control group can freeze it.
    void signalEverything(int signal) const;
    CapturedRun runHelper(const std::vector<std::string>& command, std::size_t outputLimit) const;

    const SandboxPrograms& m_programs;
    SandboxLayout m_layout;
    std::filesystem::path m_folder;
    int m_displayNumber = -1;
    std::unique_ptr<ControlGroup> m_group;
    // The sandbox's first process: readable once it, and with it every other one, has ended.
    UniqueFd m_init;
    // The system-call filter of everything that enters the sandbox from outside.
    UniqueFd m_filter;
    // The program the sandbox's first process runs: once it ends, so does the namespace.
    UniqueFd m_program;
    Process::Child m_display;
    Process::Child m_sandbox;
    Process::Child m_network;
    Process::Child m_windowManager;
    Process::Child m_viewer;
    Process::Child m_bridge;
    std::uint16_t m_bridgePort = 0;
    std::string m_viewerToken;
    mutable std::mutex m_mutex;
    bool m_paused = false;
};

} // namespace tarvik::backend
