#include "TarvikPlatform/Process.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tarvik {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
namespace fs = std::filesystem;

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~Fd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

[[noreturn]] void failLaunch(const std::string& program, const std::string& what, int error)
{
    throw Process::Error(Process::Error::Kind::launchFailed, program,
                         "could not start " + program + ": " + what + " (" + std::strerror(error) + ")");
}

std::pair<Fd, Fd> makePipe(const std::string& program, int extraFlags = 0)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | extraFlags) != 0)
        failLaunch(program, "no pipe", errno);
    return {Fd(fds[0]), Fd(fds[1])};
}

void setNonBlocking(const Fd& fd)
{
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

bool isExecutableFile(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

fs::path againstFolder(const fs::path& path, const fs::path& folder)
{
    return path.is_relative() && !folder.empty() ? folder / path : path;
}

// Owns the spawn attributes and file actions for the length of one launch.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup()
    {
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Reaps the child exactly once; if the run unwinds early, the whole group is killed first so
// that no process is left behind.
class ChildGuard {
public:
    explicit ChildGuard(pid_t pid) : m_pid(pid) {}
    ~ChildGuard()
    {
        if (!m_reaped) {
            ::kill(-m_pid, SIGKILL);
            reap();
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    int reap()
    {
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
        m_reaped = true;
        return status;
    }

private:
    pid_t m_pid;
    bool m_reaped = false;
};

// Writes to the child's standard input must not raise SIGPIPE in this process when the child
// stops reading; the signal is held back on this thread for the run and dropped afterwards.
class SigpipeHold {
public:
    SigpipeHold()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
    }
    ~SigpipeHold()
    {
        if (!sigismember(&m_previous, SIGPIPE)) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                timespec zero{};
                ::sigtimedwait(&m_set, nullptr, &zero);
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;

private:
    sigset_t m_set;
    sigset_t m_previous;
};

// A span in clock ticks: negative or not-a-number spans count as zero, and spans beyond a
// century are cut so that deadline arithmetic cannot overflow.
std::chrono::steady_clock::duration toSteady(std::chrono::duration<double> span)
{
    constexpr std::chrono::duration<double> century = std::chrono::hours(24 * 365 * 100);
    if (!(span.count() > 0))
        return {};
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::min(span, century));
}

constexpr std::size_t readSize = 64 * 1024;
// Reads taken per wake-up: keeps a chatty child from starving the deadline checks, and bounds
// the last read after the child has exited when a descendant still holds the pipe.
constexpr int readsPerTurn = 16;

} // namespace

std::optional<fs::path> Process::locate(const std::string& program, std::string_view path,
                                        const fs::path& workingDirectory)
{
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos) {
        fs::path candidate = againstFolder(program, workingDirectory);
        return isExecutableFile(candidate) ? std::optional(candidate) : std::nullopt;
    }
    while (!path.empty()) {
        auto colon = path.find(':');
        auto folder = path.substr(0, colon);
        path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
        // An empty entry would mean the current folder, which we never search.
        if (folder.empty())
            continue;
        fs::path candidate = againstFolder(fs::path(folder), workingDirectory) / program;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

Process::Result Process::run(const Options& options, std::stop_token stop)
{
    if (options.arguments.empty())
        throw Error(Error::Kind::programNotFound, "", "no program given");
    const std::string& program = options.arguments.front();

    const fs::path& folder = options.workingDirectory;
    if (!folder.empty()) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            throw Error(Error::Kind::notADirectory, folder.string(), "not a folder: " + folder.string());
    }
    auto pathEntry = options.environment.find("PATH");
    auto located = locate(program, pathEntry == options.environment.end() ? "" : pathEntry->second, folder);
    if (!located)
        throw Error(Error::Kind::programNotFound, program, "program not found: " + program);
    // The child changes folder before it starts the program, so a relative path would miss.
    *located = fs::absolute(*located);

    std::vector<std::string> environment;
    for (const auto& [name, value] : options.environment) {
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos)
            failLaunch(program, "malformed environment variable", EINVAL);
        environment.push_back(name + "=" + value);
    }
    for (const auto& argument : options.arguments) {
        if (argument.find('\0') != std::string::npos)
            failLaunch(program, "argument holds a NUL byte", EINVAL);
    }
    std::vector<char*> argv;
    for (const auto& argument : options.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    if (stop.stop_requested())
        throw Error(Error::Kind::cancelled, program, "cancelled before " + program + " started");

    auto [outputRead, outputWrite] = makePipe(program);
    Fd inputRead, inputWrite;
    if (options.input) {
        std::tie(inputRead, inputWrite) = makePipe(program);
    } else {
        inputRead = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!inputRead)
            failLaunch(program, "no /dev/null", errno);
    }
    auto [wakeRead, wakeWrite] = makePipe(program, O_NONBLOCK);

    SpawnSetup setup;
    ::posix_spawn_file_actions_adddup2(&setup.actions, inputRead.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&setup.actions, outputWrite.get(), STDERR_FILENO);
    if (!folder.empty())
        ::posix_spawn_file_actions_addchdir_np(&setup.actions, folder.c_str());
    // Descriptors opened elsewhere in the application without close-on-exec stay out of the child.
    ::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    // Own process group, so that termination reaches everything the child starts; a clean signal
    // mask and default dispositions, whatever this process ignores or blocks.
    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    ::posix_spawnattr_setpgroup(&setup.attributes, 0);
    ::posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    ::posix_spawnattr_setflags(&setup.attributes,
                               POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::optional<SigpipeHold> sigpipeHold;
    if (options.input)
        sigpipeHold.emplace();

    const SteadyTime start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int spawnError = ::posix_spawn(&pid, located->c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (spawnError != 0)
        failLaunch(program, "spawn failed", spawnError);
    ChildGuard child(pid);
    outputWrite.reset();
    inputRead.reset();

    // A descriptor that turns readable when the child exits (the C library's wrapper lacks C
    // linkage in this release, hence the raw call).
    Fd exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!exitWatch)
        failLaunch(program, "cannot watch the child", errno);
    setNonBlocking(outputRead);

    std::stop_callback wakeOnStop(stop, [fd = wakeWrite.get()] {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    });

    Result result;
    char buffer[readSize];
    auto readPending = [&] {
        for (int turn = 0; turn < readsPerTurn && outputRead; ++turn) {
            ssize_t count = ::read(outputRead.get(), buffer, sizeof buffer);
            if (count > 0) {
                std::string_view chunk(buffer, static_cast<std::size_t>(count));
                result.output.append(chunk);
                if (options.onOutput)
                    options.onOutput(chunk);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                return;
            } else {
                outputRead.reset();
            }
        }
    };

    std::size_t inputOffset = 0;
    auto writeInput = [&] {
        if (!inputWrite)
            return;
        if (inputOffset == 0)
            setNonBlocking(inputWrite);
        const std::string& input = *options.input;
        while (inputOffset < input.size()) {
            ssize_t count = ::write(inputWrite.get(), input.data() + inputOffset,
                                    std::min(input.size() - inputOffset, readSize));
            if (count > 0)
                inputOffset += static_cast<std::size_t>(count);
            else if (count < 0 && errno == EINTR)
                continue;
            else if (count < 0 && errno == EAGAIN)
                return;
            else
                break; // the child closed its input: what it did not take is dropped
        }
        inputWrite.reset();
    };
    writeInput();

    std::optional<SteadyTime> timeoutAt;
    if (options.timeout)
        timeoutAt = start + toSteady(*options.timeout);
    std::optional<SteadyTime> killAt;
    bool killed = false;
    auto beginTermination = [&](bool byTimeout, SteadyTime now) {
        (byTimeout ? result.timedOut : result.cancelled) = true;
        ::kill(-pid, SIGTERM);
        killAt = now + toSteady(options.grace);
    };

    bool exited = false;
    while (!exited) {
        SteadyTime now = std::chrono::steady_clock::now();
        if (!killAt && stop.stop_requested())
            beginTermination(false, now);
        if (!killAt && timeoutAt && now >= *timeoutAt)
            beginTermination(true, now);
        if (killAt && !killed && now >= *killAt) {
            ::kill(-pid, SIGKILL);
            killed = true;
        }

        std::optional<SteadyTime> wakeAt = killAt ? (killed ? std::nullopt : killAt) : timeoutAt;
        int waitMs = -1;
        if (wakeAt) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }

        pollfd fds[4];
        nfds_t count = 0;
        fds[count++] = {exitWatch.get(), POLLIN, 0};
        fds[count++] = {wakeRead.get(), POLLIN, 0};
        const nfds_t outputSlot = outputRead ? count++ : 4;
        if (outputRead)
            fds[outputSlot] = {outputRead.get(), POLLIN, 0};
        const nfds_t inputSlot = inputWrite ? count++ : 4;
        if (inputWrite)
            fds[inputSlot] = {inputWrite.get(), POLLOUT, 0};

        if (::poll(fds, count, waitMs) < 0) {
            if (errno == EINTR)
                continue;
            failLaunch(program, "cannot wait for the child", errno);
        }
        if (outputSlot < count && fds[outputSlot].revents != 0)
            readPending();
        if (inputSlot < count && fds[inputSlot].revents != 0)
            writeInput();
        if (fds[1].revents != 0) {
            char drain[16];
            while (::read(wakeRead.get(), drain, sizeof drain) > 0) {}
        }
        exited = fds[0].revents != 0;
    }

    // Keep the exited child unreaped for a moment, so its group id cannot be reused while we
    // clear out what a terminated run left in the group.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    if (killAt)
        ::kill(-pid, SIGKILL);
    inputWrite.reset();
    // What is already in the pipe, without waiting for a descendant that may still hold it open.
    readPending();
    int status = child.reap();
    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

} // namespace tarvik
