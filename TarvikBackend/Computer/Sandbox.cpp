#include "TarvikBackend/Computer/Sandbox.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>
#include <thread>

namespace tarvik::backend {
namespace fs = std::filesystem;
namespace {

constexpr const char* sandboxSearchPath = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
constexpr const char* sandboxHome = "/home/user";
constexpr const char* sandboxCookie = "/run/tarvik/Xauthority";
// The unprivileged uid and gid every process inside a sandbox has.
constexpr const char* sandboxUserID = "1000";
constexpr auto sandboxStartLimit = std::chrono::seconds(10);

fs::path sandboxProgram(const char* name, const char* package)
{
    if (auto found = Process::locate(name, sandboxSearchPath, "/"))
        return fs::absolute(*found);
    throw ComputerProblem(503, std::string("The cloud computer needs ") + name + " on this server (Debian package " +
                                   package + ").");
}

// What a starting program reports on its descriptor 3, up to `complete` or the end of the pipe.
std::string sandboxReport(UniqueFd& pipe, bool (*complete)(const std::string&), const char* what)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + sandboxStartLimit;
    while (!complete(text)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd watched{pipe.get(), POLLIN, 0};
        const int ready = left.count() <= 0 ? 0 : ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            throw ComputerProblem(503, std::string("The cloud computer's ") + what + " did not start in time.");
        std::array<char, 1024> buffer;
        const ssize_t count = ::read(pipe.get(), buffer.data(), buffer.size());
        if (count == 0)
            break;
        if (count > 0)
            text.append(buffer.data(), static_cast<std::size_t>(count));
    }
    if (!complete(text))
        throw ComputerProblem(503, std::string("The cloud computer's ") + what + " could not start.");
    return text;
}

// An X authority file with one entry for every address and display, so the same file serves the
// host side (display :N) and the inside (display :0).
std::string sandboxAuthority(const std::vector<std::uint8_t>& cookie)
{
    const auto field = [](std::string_view bytes) {
        std::string out;
        out += static_cast<char>(bytes.size() >> 8);
        out += static_cast<char>(bytes.size() & 0xff);
        out += bytes;
        return out;
    };
    std::string file = "\xff\xff"; // FamilyWild
    file += field("") + field("") + field("MIT-MAGIC-COOKIE-1");
    file += field(std::string_view(reinterpret_cast<const char*>(cookie.data()), cookie.size()));
    return file;
}

void sandboxWrite(const fs::path& path, std::string_view contents, fs::perms permissions,
                  const std::optional<HostUser>& user)
{
    writeAtomically(path, contents, {.permissions = permissions, .applyUmask = false});
    if (user && ::chown(path.c_str(), user->uid, user->gid) != 0)
        throw ComputerProblem(503, "The cloud computer's files could not be handed to its user.");
}

sockaddr_in loopbackAddress(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return address;
}

std::uint16_t freeLoopbackPort()
{
    const UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address = loopbackAddress(0);
    socklen_t length = sizeof address;
    if (!probe || ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw ComputerProblem(503, "No local port is free for the screen viewer.");
    return ntohs(address.sin_port);
}

bool answersOnLoopback(std::uint16_t port)
{
    const UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = loopbackAddress(port);
    return probe && ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::string pidNamespaceOf(pid_t pid)
{
    std::error_code error;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/pid", error).string();
}

} // namespace

SandboxPrograms SandboxPrograms::find()
{
    SandboxPrograms programs;
    programs.bubblewrap = sandboxProgram("bwrap", "bubblewrap");
    programs.enter = sandboxProgram("nsenter", "util-linux");
    programs.network = sandboxProgram("slirp4netns", "slirp4netns");
    programs.display = sandboxProgram("Xvfb", "xvfb");
    programs.windowManager = sandboxProgram("openbox", "openbox");
    programs.keyboard = sandboxProgram("xdotool", "xdotool");
    programs.capture = sandboxProgram("import", "imagemagick");
    programs.viewer = sandboxProgram("x11vnc", "x11vnc");
    programs.bridge = sandboxProgram("websockify", "websockify");
    programs.viewerPages = "/usr/share/novnc";
    if (!fs::exists(programs.viewerPages / "vnc.html"))
        throw ComputerProblem(503, "The cloud computer needs noVNC on this server (Debian package novnc).");
    return programs;
}

Sandbox::Sandbox(const SandboxPrograms& programs, const SandboxLayout& layout, fs::path folder)
    : m_programs(programs), m_layout(layout), m_folder(std::move(folder))
{
    try {
        for (const fs::path& path : {m_folder, m_folder / "home", m_folder / "x11"}) {
            fs::create_directory(path);
            fs::permissions(path, path == m_folder ? fs::perms::owner_all : fs::perms(0755));
            if (m_layout.user && ::chown(path.c_str(), m_layout.user->uid, m_layout.user->gid) != 0)
                throw ComputerProblem(503, "The cloud computer's folders could not be handed to its user.");
        }
        sandboxWrite(m_folder / "Xauthority", sandboxAuthority(randomBytes(16)), fs::perms::owner_read, m_layout.user);
        // slirp4netns answers name lookups at this address.
        sandboxWrite(m_folder / "resolv.conf", "nameserver 10.0.2.3\n", fs::perms(0644), m_layout.user);
        // The display comes up while the sandbox and its network are made; its socket is linked
        // into the sandbox's socket folder once it exists.
        UniqueFd displayReport = startDisplay();
        startSandbox();
        startNetwork();
        awaitDisplay(displayReport);
        startWindowManager();
    } catch (...) {
        end();
        throw;
    }
}

Sandbox::~Sandbox()
{
    end();
}

void Sandbox::end()
{
    std::lock_guard lock(m_mutex);
    // Stopped processes take SIGKILL too, and the viewer must not outlive the display it shows.
    m_bridge.end();
    m_viewer.end();
    m_windowManager.end();
    m_network.end();
    m_sandbox.end();
    if (m_initHandle) {
        // The namespace's first process ends only after the kernel has ended all the others.
        ::kill(m_initPID, SIGKILL);
        pollfd ended{m_initHandle.get(), POLLIN, 0};
        ::poll(&ended, 1, 5000);
        m_initHandle.reset();
    }
    m_display.end();
    std::error_code ignored;
    if (m_displayNumber >= 0) {
        fs::remove("/tmp/.X11-unix/X" + std::to_string(m_displayNumber), ignored);
        fs::remove("/tmp/.X" + std::to_string(m_displayNumber) + "-lock", ignored);
        m_displayNumber = -1;
    }
    fs::remove_all(m_folder, ignored);
}

std::map<std::string, std::string> Sandbox::displayEnvironment() const
{
    return {{"PATH", sandboxSearchPath},
            {"HOME", m_folder / "home"},
            {"DISPLAY", ":" + std::to_string(m_displayNumber)},
            {"XAUTHORITY", m_folder / "Xauthority"}};
}

UniqueFd Sandbox::startDisplay()
{
    auto [reportRead, reportWrite] = childPipe();
    const std::string screen = std::to_string(m_layout.screenWidth) + "x" + std::to_string(m_layout.screenHeight) +
                               "x24";
    m_display = ChildGroup({.arguments = {m_programs.display, "-displayfd", "3", "-auth", m_folder / "Xauthority",
                                          "-nolisten", "tcp", "-extension", "GLX", "-screen", "0", screen},
                            .environment = {{"PATH", sandboxSearchPath}},
                            .user = m_layout.user,
                            .reportDescriptor = reportWrite.get()});
    reportWrite.reset();
    return std::move(reportRead);
}

void Sandbox::awaitDisplay(UniqueFd& report)
{
    const std::string number = sandboxReport(
        report, [](const std::string& text) { return text.find('\n') != std::string::npos; }, "display");
    m_displayNumber = std::stoi(number);
    const fs::path socket = "/tmp/.X11-unix/X" + number.substr(0, number.find('\n'));
    if (::link(socket.c_str(), (m_folder / "x11" / "X0").c_str()) != 0)
        throw ComputerProblem(503, "The cloud computer's display could not be handed to its sandbox.");
}

void Sandbox::startWindowManager()
{
    m_windowManager = ChildGroup(
        {.arguments = insideArguments({m_programs.windowManager}), .environment = insideEnvironment()});
}

std::vector<std::string> Sandbox::insideArguments(const std::vector<std::string>& command) const
{
    std::vector<std::string> arguments = {m_programs.enter,
                                          "--target",
                                          std::to_string(m_initPID),
                                          "--user",
                                          "--mount",
                                          "--pid",
                                          "--net",
                                          "--ipc",
                                          "--uts",
                                          "--root",
                                          "--wd",
                                          "--setuid",
                                          sandboxUserID,
                                          "--setgid",
                                          sandboxUserID,
                                          "--"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

std::map<std::string, std::string> Sandbox::insideEnvironment()
{
    return {{"PATH", "/usr/local/bin:/usr/bin:/bin"},
            {"HOME", sandboxHome},
            {"USER", "user"},
            {"LOGNAME", "user"},
            {"SHELL", "/bin/bash"},
            {"DISPLAY", ":0"},
            {"XAUTHORITY", sandboxCookie},
            {"LANG", "C.UTF-8"},
            {"TERM", "dumb"}};
}

std::vector<std::string> Sandbox::sandboxArguments() const
{
    std::vector<std::string> arguments = {
        m_programs.bubblewrap, "--unshare-all", "--die-with-parent", "--new-session", "--uid", sandboxUserID, "--gid",
        sandboxUserID, "--cap-drop", "ALL", "--hostname", "computer", "--info-fd", "3", "--ro-bind", "/usr", "/usr",
        "--ro-bind", "/etc", "/etc", "--ro-bind", m_folder / "resolv.conf", "/etc/resolv.conf",
        // The host's font cache, so that the first window
        // opens without scanning every font.
        "--ro-bind-try", "/var/cache/fontconfig", "/var/cache/fontconfig", "--proc", "/proc", "--dev", "/dev",
        "--tmpfs", "/tmp", "--bind", m_folder / "x11", "/tmp/.X11-unix", "--ro-bind", m_folder / "Xauthority",
        sandboxCookie, "--bind", m_folder / "home", sandboxHome, "--chdir", sandboxHome};
    // The top-level program folders as the host has them: links into /usr, or folders of their own.
    for (const char* top : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path hostPath = fs::path("/") / top;
        std::error_code error;
        if (fs::is_symlink(hostPath, error))
            arguments.insert(arguments.end(), {"--symlink", fs::read_symlink(hostPath, error), hostPath});
        else if (fs::is_directory(hostPath, error))
            arguments.insert(arguments.end(), {"--ro-bind", hostPath, hostPath});
    }
    arguments.insert(arguments.end(), {"--", "/usr/bin/sleep", "infinity"});
    return arguments;
}

void Sandbox::startSandbox()
{
    auto [reportRead, reportWrite] = childPipe();
    m_sandbox = ChildGroup({.arguments = sandboxArguments(),
                            .environment = insideEnvironment(),
                            .user = m_layout.user,
                            .reportDescriptor = reportWrite.get()});
    reportWrite.reset();
    const std::string info = sandboxReport(
        reportRead, [](const std::string& text) { return text.find('}') != std::string::npos; }, "sandbox");
    try {
        m_initPID = json::parse(info).at("child-pid").get<pid_t>();
        m_initHandle = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, m_initPID, 0)));
    } catch (const std::exception&) {
        throw ComputerProblem(503, "The cloud computer's sandbox did not say which process it is.");
    }
}

void Sandbox::startNetwork()
{
    auto [reportRead, reportWrite] = childPipe();
    std::vector<std::string> arguments = {m_programs.network, "--configure", "--mtu=65520", "--disable-host-loopback",
                                          "--ready-fd=3"};
    // As root the network namespace is entered directly: the sandbox's own user namespace holds
    // no rights over it.
    if (m_layout.serverIsRoot)
        arguments.insert(arguments.end(),
                         {"--netns-type=path", "/proc/" + std::to_string(m_initPID) + "/ns/net", "tap0"});
    else
        arguments.insert(arguments.end(), {std::to_string(m_initPID), "tap0"});
    m_network = ChildGroup(
        {.arguments = arguments, .environment = {{"PATH", sandboxSearchPath}}, .reportDescriptor = reportWrite.get()});
    reportWrite.reset();
    sandboxReport(
        reportRead, [](const std::string& text) { return !text.empty(); }, "network");
}

CapturedRun Sandbox::exec(const std::string& command, std::chrono::milliseconds timeLimit) const
{
    return runCaptured({.arguments = insideArguments({"/bin/bash", "-c", command}), .environment = insideEnvironment()},
                       timeLimit);
}

std::string Sandbox::screenshot() const
{
    const CapturedRun capture = runCaptured({.arguments = {m_programs.capture, "-window", "root", "png:-"},
                                             .environment = displayEnvironment(),
                                             .user = m_layout.user},
                                            std::chrono::seconds(20), std::size_t{64} << 20);
    if (capture.exitCode != 0 || capture.standardOutput.empty())
        throw ComputerProblem(502, "The screen could not be captured: " + capture.standardError);
    return capture.standardOutput;
}

CapturedRun Sandbox::input(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {m_programs.keyboard};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runCaptured({.arguments = command, .environment = displayEnvironment(), .user = m_layout.user},
                       std::chrono::seconds(20));
}

std::optional<std::string> Sandbox::desktop()
{
    std::lock_guard lock(m_mutex);
    const fs::path socket = m_folder / "viewer.sock";
    if (!m_bridge.running()) {
        // The viewer listens on a socket in the sandbox's own folder only; the bridge lets through
        // the browser that carries the token.
        m_viewerToken = randomText(32, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        sandboxWrite(m_folder / "viewer-tokens", m_viewerToken + ": unix_socket:" + socket.string() + "\n",
                     fs::perms::owner_read, m_layout.user);
        // The viewer reads the screen without shared memory: ended by a signal, it would leave its
        // segments in the machine-wide table for good, and a full table keeps later viewers from starting.
        m_viewer = ChildGroup(
            {.arguments = {m_programs.viewer, "-display", ":" + std::to_string(m_displayNumber), "-auth",
                           m_folder / "Xauthority", "-unixsock", socket, "-rfbport", "0", "-rfbportv6", "-1", "-no6",
                           "-noipv6", "-forever", "-shared", "-nopw", "-quiet", "-noshm"},
             .environment = displayEnvironment(),
             .user = m_layout.user});
        m_bridgePort = freeLoopbackPort();
        m_bridge = ChildGroup(
            {.arguments = {m_programs.bridge, "--web", m_programs.viewerPages, "--token-plugin", "TokenFile",
                           "--token-source", m_folder / "viewer-tokens", "127.0.0.1:" + std::to_string(m_bridgePort)},
             .environment = {{"PATH", sandboxSearchPath}, {"HOME", m_folder / "home"}},
             .user = m_layout.user});
    }
    // Both parts are external programs coming up; a short bounded wait spares most callers a retry.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!(fs::exists(socket) && answersOnLoopback(m_bridgePort))) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "http://127.0.0.1:" + std::to_string(m_bridgePort) +
           "/vnc.html?autoconnect=true&resize=scale&path=websockify%3Ftoken%3D" + m_viewerToken;
}

void Sandbox::signalEverything(int signal) const
{
    // Everything in the sandbox's PID namespace, scanned until a pass finds nothing new, so that a
    // process forked during a pass is caught by the next.
    const std::string pidNamespace = pidNamespaceOf(m_initPID);
    std::set<pid_t> signalled;
    for (bool foundMore = true; foundMore && !pidNamespace.empty();) {
        foundMore = false;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = std::stoi(name);
            if (signalled.contains(pid) || pidNamespaceOf(pid) != pidNamespace)
                continue;
            ::kill(pid, signal);
            signalled.insert(pid);
            foundMore = true;
        }
    }
    for (const ChildGroup* part : {&m_display, &m_viewer, &m_bridge})
        part->signalGroup(signal);
}

void Sandbox::pause()
{
    std::lock_guard lock(m_mutex);
    signalEverything(SIGSTOP);
    m_paused = true;
}

void Sandbox::resume()
{
    std::lock_guard lock(m_mutex);
    signalEverything(SIGCONT);
    m_paused = false;
}

bool Sandbox::paused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

} // namespace tarvik::backend
