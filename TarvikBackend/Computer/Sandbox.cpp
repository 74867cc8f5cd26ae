#include "TarvikBackend/Computer/Sandbox.hpp"

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Random.hpp"
#include "TarvikPlatform/Sandbox.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/nsfs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <set>
#include <thread>

namespace tarvik::backend {
namespace fs = std::filesystem;
namespace {

constexpr const char* sandboxSearchPath = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
constexpr const char* sandboxHome = "/home/user";
constexpr const char* sandboxCookie = "/run/tarvik/Xauthority";
// The home of a host-side helper: a folder of its own sandbox, gone with it.
constexpr const char* helperHome = "/home/helper";
// The unprivileged uid and gid every process inside a sandbox has.
constexpr const char* sandboxUserID = "1000";
constexpr Process::User sandboxUser{1000, 1000};
// Bytes kept of each of a command's outputs.
constexpr std::size_t sandboxOutputLimit = 4 << 20;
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
                  const std::optional<Process::User>& user)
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

bool hasEnded(int handle)
{
    pollfd ended{handle, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 1;
}

int sendSignal(int handle, int signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0));
}

// The id of the process a process descriptor holds, as this process sees it; -1 once it has ended.
pid_t processOf(int handle)
{
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(handle));
    for (std::string line; std::getline(info, line);) {
        if (line.starts_with("Pid:"))
            return std::stoi(line.substr(4));
    }
    return -1;
}

// A pipe whose ends close on exec; a child gets an end only when it is handed over.
std::pair<UniqueFd, UniqueFd> childPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw ComputerProblem(503, "The cloud computer could not be started: no pipe.");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

// The parent's id of a process, from its status.
pid_t parentOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("PPid:"))
            return std::stoi(line.substr(5));
    }
    return -1;
}

// The host's program folders as the host has them: links into /usr, or folders of their own.
std::vector<std::string> systemFolders()
{
    std::vector<std::string> arguments = {"--ro-bind", "/usr", "/usr", "--ro-bind", "/etc", "/etc"};
    for (const char* top : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const fs::path hostPath = fs::path("/") / top;
        std::error_code error;
        if (fs::is_symlink(hostPath, error))
            arguments.insert(arguments.end(), {"--symlink", fs::read_symlink(hostPath, error), hostPath});
        else if (fs::is_directory(hostPath, error))
            arguments.insert(arguments.end(), {"--ro-bind", hostPath, hostPath});
    }
    return arguments;
}

// A fresh system-call filter for one bubblewrap, which reads it once. The computer's own display
// listens on a Unix socket inside it, and nothing of the host's is in its view.
UniqueFd systemCallFilter()
{
    try {
        return sandbox::filterDescriptor(sandbox::LocalSockets::allowed);
    } catch (const sandbox::Error& error) {
        throw ComputerProblem(503, std::string("The cloud computer's system-call filter could not be made: ") +
                                       error.what());
    }
}

CapturedRun capturedFrom(const Process::Result& result)
{
    return {.standardOutput = result.output,
            .standardError = result.errorOutput,
            .exitCode = result.signal != 0 ? 128 + result.signal : result.exitCode,
            .timedOut = result.timedOut};
}

} // namespace

SandboxPrograms SandboxPrograms::find()
{
    SandboxPrograms programs;
    programs.bubblewrap = sandboxProgram("bwrap", "bubblewrap");
    programs.network = sandboxProgram("slirp4netns", "slirp4netns");
    programs.display = sandboxProgram("Xvfb", "xvfb");
    programs.windowManager = sandboxProgram("openbox", "openbox");
    programs.keyboard = sandboxProgram("xdotool", "xdotool");
    programs.capture = sandboxProgram("import", "imagemagick");
    programs.viewer = sandboxProgram("x11vnc", "x11vnc");
    programs.bridge = sandboxProgram("websockify", "websockify");
    programs.python = sandboxProgram("python3", "python3");
    programs.limits = sandboxProgram("prlimit", "util-linux");
    programs.viewerPages = "/usr/share/novnc";
    if (!fs::exists(programs.viewerPages / "vnc.html"))
        throw ComputerProblem(503, "The cloud computer needs noVNC on this server (Debian package novnc).");
    return programs;
}

Sandbox::Sandbox(const SandboxPrograms& programs, const SandboxLayout& layout, fs::path folder)
    : m_programs(programs), m_layout(layout), m_folder(std::move(folder))
{
    try {
        fs::create_directory(m_folder);
        fs::permissions(m_folder, fs::perms(0711));
        // Folders the computer's account writes: the display's socket link and the viewer's socket.
        for (const fs::path& path : {m_folder / "x11", m_folder / "viewer"}) {
            fs::create_directory(path);
            fs::permissions(path, path.filename() == "x11" ? fs::perms(0755) : fs::perms::owner_all);
            if (m_layout.user && ::chown(path.c_str(), m_layout.user->uid, m_layout.user->gid) != 0)
                throw ComputerProblem(503, "The cloud computer's folders could not be handed to its user.");
        }
        sandboxWrite(m_folder / "Xauthority", sandboxAuthority(randomBytes(16)), fs::perms::owner_read, m_layout.user);
        // slirp4netns answers name lookups at this address.
        sandboxWrite(m_folder / "resolv.conf", "nameserver 10.0.2.3\n", fs::perms(0644), std::nullopt);
        if (m_layout.user) {
            try {
                m_group = std::make_unique<ControlGroup>(
                    m_layout.groupFamily, m_folder.filename().string(),
                    ControlGroup::Bounds{.processes = static_cast<std::uint64_t>(m_layout.bounds.processes),
                                         .memoryBytes = m_layout.bounds.memoryBytes});
            } catch (const std::system_error&) {
                // Without a group the computer is still tracked by its first process's descriptor,
                // and bounded by resource limits of its own account.
            }
        }
        // The display comes up while the sandbox and its network are made; its socket is linked
        // into the sandbox's socket folder once it exists.
        m_filter = systemCallFilter();
        UniqueFd displayReport = startDisplay();
        startSandbox();
        startNetwork();
        awaitDisplay(displayReport);
        holdProgram();
        startWindowManager();
    } catch (const Process::Error& error) {
        end();
        throw ComputerProblem(503, std::string("The cloud computer could not be started: ") + error.what());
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
    // The namespace's first process ends first, and only after the kernel has ended all the others
    // and this server has collected the window manager, its own child; the sandbox's outer process
    // then collects it, so that it is not left to whatever adopts orphans on this machine.
    if (m_init) {
        sendSignal(m_init.get(), SIGKILL);
        if (m_group && m_paused)
            m_group->thaw();
        else if (m_paused)
            signalEverything(SIGCONT);
        m_windowManager.end();
        pollfd ended{m_sandbox.handle(), POLLIN, 0};
        if (m_sandbox.pid() > 0)
            ::poll(&ended, 1, 5000);
    }
    // Then everything else, the viewer with its display.
    if (m_group)
        m_group->kill();
    m_bridge.end();
    m_viewer.end();
    m_windowManager.end();
    m_network.end();
    m_sandbox.end();
    m_display.end();
    m_group.reset();
    m_init.reset();
    m_program.reset();
    std::error_code ignored;
    if (m_displayNumber >= 0) {
        fs::remove("/tmp/.X11-unix/X" + std::to_string(m_displayNumber), ignored);
        fs::remove("/tmp/.X" + std::to_string(m_displayNumber) + "-lock", ignored);
        m_displayNumber = -1;
    }
    fs::remove_all(m_folder, ignored);
}

bool Sandbox::gone() const
{
    std::lock_guard lock(m_mutex);
    return !m_init || hasEnded(m_init.get()) || !m_program || hasEnded(m_program.get());
}

UniqueFd Sandbox::programHandle() const
{
    std::lock_guard lock(m_mutex);
    return UniqueFd(m_program ? ::fcntl(m_program.get(), F_DUPFD_CLOEXEC, 0) : -1);
}

void Sandbox::removeLeftovers(const fs::path& runtimeFolder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtimeFolder, error)) {
        std::ifstream file(entry.path() / "display");
        int number = -1;
        if (!(file >> number) || number < 0)
            continue;
        // The lock names the display's server; another server's display may hold the number by now.
        std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
        pid_t holder = 0;
        if (lock >> holder && holder > 0 && ::kill(holder, 0) == 0)
            continue;
        fs::remove("/tmp/.X11-unix/X" + std::to_string(number), error);
        fs::remove("/tmp/.X" + std::to_string(number) + "-lock", error);
    }
    fs::remove_all(runtimeFolder, error);
}

Process::Options Sandbox::hostOptions(std::vector<std::string> arguments) const
{
    Process::Options options;
    options.arguments = std::move(arguments);
    options.environment = {{"PATH", sandboxSearchPath}};
    options.user = m_layout.user;
    options.controlGroup = m_group.get();
    return options;
}

std::map<std::string, std::string> Sandbox::helperEnvironment() const
{
    return {
        {"PATH", sandboxSearchPath},   {"HOME", helperHome},      {"DISPLAY", ":" + std::to_string(m_displayNumber)},
        {"XAUTHORITY", sandboxCookie}, {"PYTHONNOUSERSITE", "1"}, {"LANG", "C.UTF-8"}};
}

std::vector<std::string> Sandbox::helperArguments(const std::vector<std::string>& command, bool shareNetwork,
                                                  const std::vector<fs::path>& binds) const
{
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(m_displayNumber);
    std::vector<std::string> arguments = {m_programs.bubblewrap, "--unshare-all", "--seccomp", "3"};
    if (shareNetwork)
        arguments.push_back("--share-net");
    arguments.insert(arguments.end(), {"--die-with-parent", "--new-session", "--cap-drop", "ALL"});
    const auto system = systemFolders();
    arguments.insert(arguments.end(), system.begin(), system.end());
    arguments.insert(arguments.end(),
                     {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp", "--ro-bind", socket, socket, "--ro-bind",
                      m_folder / "Xauthority", sandboxCookie, "--tmpfs", helperHome, "--chdir", helperHome});
    for (const fs::path& bind : binds)
        arguments.insert(arguments.end(), {"--bind", bind, bind});
    arguments.push_back("--");
    arguments.insert(arguments.end(), command.begin(), command.end());
    return arguments;
}

CapturedRun Sandbox::runHelper(const std::vector<std::string>& command, std::size_t outputLimit) const
{
    // Outside the computer's group: a helper must not freeze with a paused computer.
    Process::Options options;
    options.arguments = helperArguments(command, false, {});
    options.environment = helperEnvironment();
    const UniqueFd filter = systemCallFilter();
    options.descriptors = {filter.get()};
    options.user = m_layout.user;
    options.separateErrorOutput = true;
    options.outputLimit = outputLimit;
    options.timeout = std::chrono::seconds(20);
    options.grace = std::chrono::seconds(0);
    try {
        return capturedFrom(Process::run(options));
    } catch (const Process::Error& error) {
        throw ComputerProblem(503, error.what());
    }
}

UniqueFd Sandbox::startDisplay()
{
    auto [reportRead, reportWrite] = childPipe();
    const std::string screen = std::to_string(m_layout.screenWidth) + "x" + std::to_string(m_layout.screenHeight) +
                               "x24";
    Process::Options options = hostOptions({m_programs.display, "-displayfd", "3", "-auth", m_folder / "Xauthority",
                                            "-nolisten", "tcp", "-extension", "GLX", "-screen", "0", screen});
    options.descriptors = {reportWrite.get()};
    m_display = Process::start(options);
    reportWrite.reset();
    return std::move(reportRead);
}

void Sandbox::awaitDisplay(UniqueFd& report)
{
    const std::string number = sandboxReport(
        report, [](const std::string& text) { return text.find('\n') != std::string::npos; }, "display");
    m_displayNumber = std::stoi(number);
    // Kept for a later start of the server, should this one be killed before it removes the socket.
    sandboxWrite(m_folder / "display", number, fs::perms(0644), std::nullopt);
    const fs::path socket = "/tmp/.X11-unix/X" + number.substr(0, number.find('\n'));
    if (::link(socket.c_str(), (m_folder / "x11" / "X0").c_str()) != 0)
        throw ComputerProblem(503, "The cloud computer's display could not be handed to its sandbox.");
}

Process::Options Sandbox::insideOptions(std::vector<std::string> arguments) const
{
    Process::Options options;
    options.arguments = std::move(arguments);
    options.environment = insideEnvironment();
    options.workingDirectory = sandboxHome;
    options.user = sandboxUser;
    options.namespacesOf = m_init.get();
    options.controlGroup = m_group.get();
    options.contained = false;
    // What enters from outside runs under the same filter as what the sandbox started.
    options.systemCallFilter = m_filter.get();
    return options;
}

void Sandbox::startWindowManager()
{
    m_windowManager = Process::start(insideOptions({m_programs.windowManager}));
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
    std::vector<std::string> arguments;
    // Without a group to bound them, the computer's own account bounds its processes and the
    // memory of each.
    if (m_layout.user && (!m_group || !m_group->boundsProcesses()))
        arguments.push_back(m_programs.limits);
    if (!arguments.empty()) {
        arguments.push_back("--nproc=" + std::to_string(m_layout.bounds.processes));
        if (!m_group || !m_group->boundsMemory())
            arguments.push_back("--as=" + std::to_string(m_layout.bounds.memoryBytes));
        arguments.push_back("--");
    }
    const std::vector<std::string> sandbox = {m_programs.bubblewrap,
                                              "--unshare-all",
                                              "--die-with-parent",
                                              "--new-session",
                                              "--uid",
                                              sandboxUserID,
                                              "--gid",
                                              sandboxUserID,
                                              "--cap-drop",
                                              "ALL",
                                              "--hostname",
                                              "computer",
                                              "--info-fd",
                                              "3",
                                              "--seccomp",
                                              "4"};
    arguments.insert(arguments.end(), sandbox.begin(), sandbox.end());
    const auto system = systemFolders();
    arguments.insert(arguments.end(), system.begin(), system.end());
    arguments.insert(arguments.end(),
                     {"--ro-bind", m_folder / "resolv.conf", "/etc/resolv.conf",
                      // The host's font cache, so that the first window opens without scanning every font.
                      "--ro-bind-try", "/var/cache/fontconfig", "/var/cache/fontconfig", "--proc", "/proc", "--dev",
                      "/dev", "--size", std::to_string(m_layout.bounds.tmpBytes), "--tmpfs", "/tmp", "--bind",
                      m_folder / "x11", "/tmp/.X11-unix", "--ro-bind", m_folder / "Xauthority", sandboxCookie, "--size",
                      std::to_string(m_layout.bounds.homeBytes), "--tmpfs", sandboxHome, "--chdir", sandboxHome, "--",
                      "/usr/bin/sleep", "infinity"});
    return arguments;
}

void Sandbox::startSandbox()
{
    auto [reportRead, reportWrite] = childPipe();
    Process::Options options = hostOptions(sandboxArguments());
    options.environment = insideEnvironment();
    const UniqueFd filter = systemCallFilter();
    options.descriptors = {reportWrite.get(), filter.get()};
    m_sandbox = Process::start(options);
    reportWrite.reset();
    const std::string info = sandboxReport(
        reportRead, [](const std::string& text) { return text.find('}') != std::string::npos; }, "sandbox");
    pid_t init = -1;
    try {
        init = json::parse(info).at("child-pid").get<pid_t>();
    } catch (const std::exception&) {
        throw ComputerProblem(503, "The cloud computer's sandbox did not say which process it is.");
    }
    // The id is only good while it still names the sandbox's child: checked once the handle is held.
    m_init = UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, init, 0)));
    if (!m_init || parentOf(init) != m_sandbox.pid() || hasEnded(m_init.get()))
        throw ComputerProblem(503, "The cloud computer's sandbox ended as it started.");
}

void Sandbox::holdProgram()
{
    // The namespace's first process starts the program, its second, a moment after it has been
    // reported (and may start short-lived helpers before).
    const pid_t init = processOf(m_init.get());
    const auto deadline = std::chrono::steady_clock::now() + sandboxStartLimit;
    pid_t program = -1;
    while (program <= 0 && !hasEnded(m_init.get()) && std::chrono::steady_clock::now() < deadline) {
        std::ifstream children("/proc/" + std::to_string(init) + "/task/" + std::to_string(init) + "/children");
        for (pid_t child = 0; program <= 0 && children >> child;) {
            std::ifstream status("/proc/" + std::to_string(child) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("NSpid:") && line.ends_with("\t2"))
                    program = child;
            }
        }
        if (program <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    m_program = UniqueFd(program > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, program, 0)) : -1);
    if (!m_program || parentOf(program) != init || hasEnded(m_init.get()))
        throw ComputerProblem(503, "The cloud computer's sandbox ended as it started.");
}

void Sandbox::startNetwork()
{
    // The sandbox's namespaces as descriptors held here, checked against its live first process.
    const std::string namespaces = "/proc/" + std::to_string(processOf(m_init.get())) + "/ns/";
    const UniqueFd networkNamespace(::open((namespaces + "net").c_str(), O_RDONLY | O_CLOEXEC));
    // The user namespace that owns the network one: the sandbox's own is nested below it.
    const UniqueFd userNamespace(networkNamespace ? ::ioctl(networkNamespace.get(), NS_GET_USERNS) : -1);
    if (!userNamespace || !networkNamespace || hasEnded(m_init.get()))
        throw ComputerProblem(503, "The cloud computer's network could not be made.");

    auto [reportRead, reportWrite] = childPipe();
    Process::Options options = hostOptions({m_programs.network, "--configure", "--mtu=65520", "--disable-host-loopback",
                                            "--ready-fd=3", "--netns-type=path", "/proc/self/fd/4", "tap0"});
    options.descriptors = {reportWrite.get(), networkNamespace.get()};
    if (m_layout.user) {
        // As root, which alone may open the host's tunnel device, but with the computer's group,
        // by which the host's firewall knows what the computer sends.
        options.user = Process::User{0, m_layout.user->gid};
    } else {
        // The server's own account enters through the user namespace it owns.
        options.arguments.insert(options.arguments.begin() + 1, "--userns-path=/proc/self/fd/5");
        options.descriptors.push_back(userNamespace.get());
    }
    m_network = Process::start(options);
    reportWrite.reset();
    sandboxReport(
        reportRead, [](const std::string& text) { return !text.empty(); }, "network");
}

CapturedRun Sandbox::exec(const std::string& command, std::chrono::milliseconds timeLimit) const
{
    Process::Options options = insideOptions({"/bin/bash", "-c", command});
    options.separateErrorOutput = true;
    options.outputLimit = sandboxOutputLimit;
    options.timeout = timeLimit;
    options.grace = std::chrono::seconds(0);
    try {
        return capturedFrom(Process::run(options));
    } catch (const Process::Error& error) {
        throw ComputerProblem(503, error.what());
    }
}

std::string Sandbox::screenshot() const
{
    const CapturedRun capture = runHelper({m_programs.capture, "-window", "root", "png:-"}, std::size_t{64} << 20);
    if (capture.exitCode != 0 || capture.standardOutput.empty())
        throw ComputerProblem(502, "The screen could not be captured: " + capture.standardError);
    return capture.standardOutput;
}

CapturedRun Sandbox::input(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {m_programs.keyboard};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runHelper(command, sandboxOutputLimit);
}

std::optional<std::string> Sandbox::desktop()
{
    std::lock_guard lock(m_mutex);
    const fs::path viewerFolder = m_folder / "viewer";
    const fs::path socket = viewerFolder / "viewer.sock";
    if (!m_bridge.running()) {
        // The viewer listens on a socket in a folder of the server's only; the bridge lets through
        // the browser that carries the token.
        m_viewerToken = randomText(32, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        sandboxWrite(viewerFolder / "tokens", m_viewerToken + ": unix_socket:" + socket.string() + "\n",
                     fs::perms::owner_read, m_layout.user);
        // The viewer reads the screen without shared memory: ended by a signal, it would leave its
        // segments in the machine-wide table for good, and a full table keeps later viewers from
        // starting. It reads no settings file of anyone's.
        Process::Options viewer = hostOptions(
            helperArguments({m_programs.viewer, "-norc", "-display", ":" + std::to_string(m_displayNumber), "-auth",
                             sandboxCookie, "-unixsock", socket, "-rfbport", "0", "-rfbportv6", "-1", "-no6", "-noipv6",
                             "-forever", "-shared", "-nopw", "-quiet", "-noshm"},
                            false, {viewerFolder}));
        viewer.environment = helperEnvironment();
        const UniqueFd viewerFilter = systemCallFilter();
        viewer.descriptors = {viewerFilter.get()};
        m_viewer = Process::start(viewer);
        m_bridgePort = freeLoopbackPort();
        // Python in isolated mode: no user site, no environment variables, no script folder on
        // its path.
        Process::Options bridge = hostOptions(helperArguments(
            {m_programs.python, "-I", m_programs.bridge, "--web", m_programs.viewerPages, "--token-plugin", "TokenFile",
             "--token-source", viewerFolder / "tokens", "127.0.0.1:" + std::to_string(m_bridgePort)},
            true, {viewerFolder}));
        bridge.environment = helperEnvironment();
        const UniqueFd bridgeFilter = systemCallFilter();
        bridge.descriptors = {bridgeFilter.get()};
        m_bridge = Process::start(bridge);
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
    // process forked during a pass is caught by the next. Each process is held by a descriptor
    // while its namespace is compared, so a reused id cannot be mistaken for it.
    const pid_t init = processOf(m_init.get());
    const std::string pidNamespace = init > 0 ? pidNamespaceOf(init) : "";
    if (pidNamespace.empty() || hasEnded(m_init.get()))
        return;
    std::set<pid_t> signalled;
    for (bool foundMore = true; foundMore;) {
        foundMore = false;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const pid_t pid = std::stoi(name);
            if (signalled.contains(pid))
                continue;
            const UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
            if (!handle || pidNamespaceOf(pid) != pidNamespace || hasEnded(handle.get()))
                continue;
            sendSignal(handle.get(), signal);
            signalled.insert(pid);
            foundMore = true;
        }
    }
    for (const Process::Child* part : {&m_display, &m_viewer, &m_bridge})
        part->signal(signal);
}

void Sandbox::pause()
{
    std::lock_guard lock(m_mutex);
    if (m_group)
        m_group->freeze();
    else
        signalEverything(SIGSTOP);
    m_paused = true;
}

void Sandbox::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_group)
        m_group->thaw();
    else
        signalEverything(SIGCONT);
    m_paused = false;
}

bool Sandbox::paused() const
{
    std::lock_guard lock(m_mutex);
    return m_paused;
}

} // namespace tarvik::backend
