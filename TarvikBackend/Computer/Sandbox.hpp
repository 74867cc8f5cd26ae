#pragma once

#include "TarvikBackend/Computer/ChildGroup.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::backend {

// A computer call that cannot be served, with the HTTP status it answers.
class ComputerProblem : public std::runtime_error {
public:
    ComputerProblem(int status, const std::string& message) : std::runtime_error(message), status(status) {}
    int status;
};

// The programs a sandbox is made of, found once on the server's PATH.
struct SandboxPrograms {
    std::filesystem::path bubblewrap, enter, network, display, windowManager, keyboard, capture, viewer, bridge;
    std::filesystem::path viewerPages;

    // Throws ComputerProblem (503) naming the first program or folder that is missing.
    static SandboxPrograms find();
};

struct SandboxLayout {
    int screenWidth = 1280;
    int screenHeight = 800;
    // The host account the sandbox's processes run as; none: the server's own.
    std::optional<HostUser> user{};
    // Whether the server may enter the sandbox's network namespace directly (it runs as root).
    bool serverIsRoot = false;
};

// One cloud computer: a bubblewrap sandbox with its own user (a non-root uid, no capabilities),
// mount, PID, IPC, UTS and network namespaces, outbound network through slirp4netns without the
// host's loopback, a private home folder, and its own Xvfb display (no TCP, a cookie) with a
// window manager. The display's socket is the only one of the host's linked into it, as :0.
// Dropping it ends every process it started and removes its folder.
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

private:
    UniqueFd startDisplay();
    void awaitDisplay(UniqueFd& report);
    void startSandbox();
    void startNetwork();
    void startWindowManager();
    std::vector<std::string> sandboxArguments() const;
    // `command` run as the sandbox's user in all of its namespaces.
    std::vector<std::string> insideArguments(const std::vector<std::string>& command) const;
    static std::map<std::string, std::string> insideEnvironment();
    std::map<std::string, std::string> displayEnvironment() const;
    void signalEverything(int signal) const;

    const SandboxPrograms& m_programs;
    SandboxLayout m_layout;
    std::filesystem::path m_folder;
    int m_displayNumber = -1;
    pid_t m_initPID = -1;
    // Readable once the sandbox's first process, and with it every other one, has ended.
    UniqueFd m_initHandle;
    ChildGroup m_display;
    ChildGroup m_sandbox;
    ChildGroup m_network;
    ChildGroup m_windowManager;
    ChildGroup m_viewer;
    ChildGroup m_bridge;
    std::uint16_t m_bridgePort = 0;
    std::string m_viewerToken;
    mutable std::mutex m_mutex;
    bool m_paused = false;
};

} // namespace tarvik::backend
