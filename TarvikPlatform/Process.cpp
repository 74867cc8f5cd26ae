#include "TarvikPlatform/Process.hpp"

#include "TarvikPlatform/UniqueFd.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tarvik {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;
namespace fs = std::filesystem;

[[noreturn]] void failLaunch(const std::string& program, const std::string& what, int error)
{
    throw Process::Error(Process::Error::Kind::launchFailed, program,
                         "could not start " + program + ": " + what + " (" + std::strerror(error) + ")");
}

std::pair<UniqueFd, UniqueFd> makePipe(const std::string& program, int extraFlags = 0)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | extraFlags) != 0)
        failLaunch(program, "no pipe", errno);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void setNonBlocking(const UniqueFd& fd)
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
// the last read after the run has ended.
constexpr int readsPerTurn = 16;

// Everything one launch needs, made before anything starts: after the fork only async-signal-
// safe calls may run, so nothing may be allocated there.
struct Launch {
    std::string program;
    fs::path executable;
    fs::path folder;
    std::vector<std::string> environmentEntries;
    std::vector<char*> argv;
    std::vector<char*> envp;
    std::vector<int> descriptors;
};

Launch prepare(const Process::Options& options)
{
    using Error = Process::Error;
    if (options.arguments.empty())
        throw Error(Error::Kind::programNotFound, "", "no program given");
    Launch launch;
    launch.program = options.arguments.front();
    const std::string& program = launch.program;
    launch.folder = options.workingDirectory;
    if (!launch.folder.empty()) {
        std::error_code error;
        if (!fs::is_directory(launch.folder, error))
            throw Error(Error::Kind::notADirectory, launch.folder.string(), "not a folder: " + launch.folder.string());
    }
    auto pathEntry = options.environment.find("PATH");
    auto located = Process::locate(program, pathEntry == options.environment.end() ? "" : pathEntry->second,
                                   launch.folder);
    if (!located)
        throw Error(Error::Kind::programNotFound, program, "program not found: " + program);
    // The child changes folder before it starts the program, so a relative path would miss.
    launch.executable = fs::absolute(*located);

    for (const auto& [name, value] : options.environment) {
        if (name.empty() || name.find('=') != std::string::npos || name.find('\0') != std::string::npos ||
            value.find('\0') != std::string::npos)
            failLaunch(program, "malformed environment variable", EINVAL);
        launch.environmentEntries.push_back(name + "=" + value);
    }
    for (const auto& argument : options.arguments) {
        if (argument.find('\0') != std::string::npos)
            failLaunch(program, "argument holds a NUL byte", EINVAL);
        launch.argv.push_back(const_cast<char*>(argument.c_str()));
    }
    launch.argv.push_back(nullptr);
    for (auto& entry : launch.environmentEntries)
        launch.envp.push_back(entry.data());
    launch.envp.push_back(nullptr);
    for (int fd : options.descriptors) {
        if (::fcntl(fd, F_GETFD) < 0)
            failLaunch(program, "a descriptor to hand over is not open", EBADF);
    }
    launch.descriptors = options.descriptors;
    return launch;
}

// What the keeper reports on its pipe: first that the program started (with the child's id) or
// why it did not, then, as it ends, how the child ended.
struct Report {
    enum Kind : int { started, notStarted, ended };
    int kind = notStarted;
    int value = 0;     // the child's id, an errno, or a wait status
    int leftovers = 0; // with `ended`: whether anything the child started outlived it
};

void sendReport(int fd, Report report)
{
    while (::write(fd, &report, sizeof report) < 0 && errno == EINTR) {}
}

bool receiveReport(int fd, Report& report)
{
    ssize_t got;
    while ((got = ::read(fd, &report, sizeof report)) < 0 && errno == EINTR) {}
    return got == static_cast<ssize_t>(sizeof report);
}

// Sends SIGKILL to every child of the calling process but `spared`, as the kernel lists them;
// tells whether there was any.
bool killChildren(pid_t spared)
{
    const UniqueFd list(::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC));
    if (!list)
        return false;
    bool killed = false;
    auto kill = [&](pid_t pid) {
        if (pid > 0 && pid != spared) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    };
    pid_t pid = 0;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(list.get(), buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        for (ssize_t index = 0; index < got; ++index) {
            if (buffer[index] >= '0' && buffer[index] <= '9') {
                pid = pid * 10 + (buffer[index] - '0');
                continue;
            }
            kill(pid);
            pid = 0;
        }
    }
    kill(pid);
    return killed;
}

// Closes every descriptor from 3 on but the given ones, sorted (negative ones stand for none).
void keepOnly(const std::vector<int>& kept)
{
    unsigned first = 3;
    for (int fd : kept) {
        if (fd >= static_cast<int>(first)) {
            if (fd > static_cast<int>(first))
                ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
            first = static_cast<unsigned>(fd) + 1;
        }
    }
    ::close_range(first, ~0U, 0);
}

// The child of the keeper: becomes the program. Async-signal-safe calls only.
[[noreturn]] void becomeProgram(const Launch& launch, int input, int output, int errorOutput, int execReport)
{
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::dup2(input, STDIN_FILENO);
    ::dup2(output, STDOUT_FILENO);
    ::dup2(errorOutput >= 0 ? errorOutput : output, STDERR_FILENO);
    // The handed descriptors move to 3, 4, … by way of numbers above every one in play, so that
    // none is overwritten before it has been moved; the report of a failed exec comes after them
    // and stays open up to the exec. Nothing else the application opened (with or without
    // close-on-exec) reaches the program.
    const int handed = static_cast<int>(launch.descriptors.size());
    int above = std::max(execReport, 3 + handed);
    for (int fd : launch.descriptors)
        above = std::max(above, fd);
    ++above;
    for (int index = 0; index < handed; ++index)
        ::dup2(launch.descriptors[static_cast<std::size_t>(index)], above + index);
    ::dup2(execReport, above + handed);
    for (int index = 0; index <= handed; ++index)
        ::dup2(above + index, 3 + index);
    const int report = 3 + handed;
    ::fcntl(report, F_SETFD, FD_CLOEXEC);
    ::close_range(static_cast<unsigned>(report) + 1, ~0U, 0);
    int error = 0;
    if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0)
        error = errno;
    if (error == 0) {
        // A clean signal mask and default dispositions, whatever this process ignores or blocks.
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        for (int signal = 1; signal < NSIG; ++signal)
            ::sigaction(signal, &standard, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(launch.executable.c_str(), launch.argv.data(), launch.envp.data());
        error = errno;
    }
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {}
    ::_exit(127);
}

// The process between this one and the program, which contains the run: as a child subreaper it
// inherits whatever the program's descendants leave behind, setsid or not, and once the program
// has ended it kills them all before it ends itself. Async-signal-safe calls only.
[[noreturn]] void keepRun(const Launch& launch, pid_t parent, UniqueFd& input, UniqueFd& output, UniqueFd& errorOutput,
                          int report, const std::vector<int>& kept)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The keeper holds nothing but its three ends: a copy of the input pipe's other end here
    // would keep the program from ever reading the end of its input.
    keepOnly(kept);

    int execPipe[2];
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        sendReport(report, {Report::notStarted, errno});
        ::_exit(1);
    }
    const UniqueFd execRead(execPipe[0]);
    UniqueFd execWrite(execPipe[1]);
    const pid_t child = ::fork();
    if (child == 0)
        becomeProgram(launch, input.get(), output.get(), errorOutput.get(), execWrite.get());
    const int forkError = errno;
    execWrite.reset();
    input.reset();
    output.reset();
    errorOutput.reset();
    if (child < 0) {
        sendReport(report, {Report::notStarted, forkError});
        ::_exit(1);
    }
    // Set here too, so that the group exists before the parent can hear of the child.
    ::setpgid(child, child);
    int execError = 0;
    ssize_t got;
    while ((got = ::read(execRead.get(), &execError, sizeof execError)) < 0 && errno == EINTR) {}
    sendReport(report, got == static_cast<ssize_t>(sizeof execError) ? Report{Report::notStarted, execError}
                                                                     : Report{Report::started, child});

    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    // The child stays a zombie while the rest is killed, so its group id cannot be reused yet.
    int childStatus = 0;
    bool leftovers = false;
    for (;;) {
        leftovers = killChildren(child) || leftovers;
        int status = 0;
        const pid_t reaped = ::waitpid(-1, &status, 0);
        if (reaped == child)
            childStatus = status;
        if (reaped < 0 && errno == ECHILD)
            break;
    }
    sendReport(report, {Report::ended, childStatus, leftovers ? 1 : 0});
    ::_exit(0);
}

// The running keeper, reaped exactly once; if the run unwinds early, the program's group is
// killed first, and the keeper then ends everything else.
class Running {
public:
    Running(pid_t keeper, UniqueFd report) : m_keeper(keeper), m_report(std::move(report)) {}
    ~Running()
    {
        if (m_reaped)
            return;
        if (m_child > 0)
            ::kill(-m_child, SIGKILL);
        else
            ::kill(m_keeper, SIGKILL);
        reap();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

    pid_t keeper() const { return m_keeper; }
    pid_t child() const { return m_child; }
    int report() const { return m_report.get(); }
    void setChild(pid_t child) { m_child = child; }
    void reap()
    {
        int status = 0;
        while (::waitpid(m_keeper, &status, 0) < 0 && errno == EINTR) {}
        m_reaped = true;
    }

private:
    pid_t m_keeper;
    pid_t m_child = -1;
    UniqueFd m_report;
    bool m_reaped = false;
};

// Forks the keeper, which starts the program; returns once the program runs. Throws
// launchFailed when it could not be started.
std::unique_ptr<Running> spawn(const Launch& launch, UniqueFd& input, UniqueFd& output, UniqueFd& errorOutput)
{
    auto [reportRead, reportWrite] = makePipe(launch.program);
    std::vector<int> kept = launch.descriptors;
    kept.insert(kept.end(), {input.get(), output.get(), errorOutput.get(), reportWrite.get()});
    std::sort(kept.begin(), kept.end());
    const pid_t parent = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper == 0)
        keepRun(launch, parent, input, output, errorOutput, reportWrite.get(), kept);
    if (keeper < 0)
        failLaunch(launch.program, "spawn failed", errno);
    reportWrite.reset();
    auto running = std::make_unique<Running>(keeper, std::move(reportRead));
    Report first;
    if (!receiveReport(running->report(), first))
        failLaunch(launch.program, "spawn failed", ECHILD);
    if (first.kind != Report::started)
        failLaunch(launch.program, "spawn failed", first.value);
    running->setChild(first.value);
    return running;
}

// Feeds the input, hands out the output and enforces the time-out and the stop request until the
// keeper has ended, then reports how the program ended.
Process::Result pump(Running& running, const Process::Options& options, UniqueFd outputRead, UniqueFd errorRead,
                     UniqueFd inputWrite, const UniqueFd& wakeRead, const UniqueFd& wakeWrite, SteadyTime start,
                     std::stop_token stop)
{
    // A descriptor that turns readable when the keeper ends (the C library's wrapper lacks C
    // linkage in this release, hence the raw call).
    UniqueFd exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, running.keeper(), 0)));
    if (!exitWatch)
        failLaunch(options.arguments.front(), "cannot watch the child", errno);
    setNonBlocking(outputRead);
    if (errorRead)
        setNonBlocking(errorRead);

    std::stop_callback wakeOnStop(stop, [fd = wakeWrite.get()] {
        char byte = 1;
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    });

    Process::Result result;
    std::string buffer(readSize, '\0');
    auto readPendingFrom = [&](UniqueFd& pipe, bool isErrorOutput) {
        for (int turn = 0; turn < readsPerTurn && pipe; ++turn) {
            ssize_t count = ::read(pipe.get(), buffer.data(), buffer.size());
            if (count > 0) {
                std::string_view chunk(buffer.data(), static_cast<std::size_t>(count));
                // A caller that takes the pieces keeps the one copy it needs.
                if (isErrorOutput)
                    result.errorOutput.append(chunk);
                else if (options.onOutput)
                    options.onOutput(chunk);
                else
                    result.output.append(chunk);
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                return;
            } else {
                pipe.reset();
            }
        }
    };
    auto readPending = [&] {
        readPendingFrom(outputRead, false);
        readPendingFrom(errorRead, true);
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
    const pid_t group = running.child();
    auto beginTermination = [&](bool byTimeout, SteadyTime now) {
        (byTimeout ? result.timedOut : result.cancelled) = true;
        ::kill(-group, SIGTERM);
        killAt = now + toSteady(options.grace);
    };

    bool ended = false;
    while (!ended) {
        SteadyTime now = std::chrono::steady_clock::now();
        if (!killAt && stop.stop_requested())
            beginTermination(false, now);
        if (!killAt && timeoutAt && now >= *timeoutAt)
            beginTermination(true, now);
        if (killAt && !killed && now >= *killAt) {
            ::kill(-group, SIGKILL);
            killed = true;
        }

        std::optional<SteadyTime> wakeAt = killAt ? (killed ? std::nullopt : killAt) : timeoutAt;
        int waitMs = -1;
        if (wakeAt) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
            waitMs = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }

        constexpr nfds_t unused = 5;
        pollfd fds[unused];
        nfds_t count = 0;
        fds[count++] = {exitWatch.get(), POLLIN, 0};
        fds[count++] = {wakeRead.get(), POLLIN, 0};
        const nfds_t outputSlot = outputRead ? count++ : unused;
        if (outputRead)
            fds[outputSlot] = {outputRead.get(), POLLIN, 0};
        const nfds_t errorSlot = errorRead ? count++ : unused;
        if (errorRead)
            fds[errorSlot] = {errorRead.get(), POLLIN, 0};
        const nfds_t inputSlot = inputWrite ? count++ : unused;
        if (inputWrite)
            fds[inputSlot] = {inputWrite.get(), POLLOUT, 0};

        if (::poll(fds, count, waitMs) < 0) {
            if (errno == EINTR)
                continue;
            failLaunch(options.arguments.front(), "cannot wait for the child", errno);
        }
        if (outputSlot < count && fds[outputSlot].revents != 0)
            readPendingFrom(outputRead, false);
        if (errorSlot < count && fds[errorSlot].revents != 0)
            readPendingFrom(errorRead, true);
        if (inputSlot < count && fds[inputSlot].revents != 0)
            writeInput();
        if (fds[1].revents != 0) {
            char drain[16];
            while (::read(wakeRead.get(), drain, sizeof drain) > 0) {}
        }
        ended = fds[0].revents != 0;
    }

    inputWrite.reset();
    // What is already in the pipe; everything that could write to it has ended with the run.
    readPending();
    Report last;
    const bool reported = receiveReport(running.report(), last) && last.kind == Report::ended;
    running.reap();
    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int status = reported ? last.value : 0;
    result.endedLeftovers = reported && last.leftovers != 0;
    if (!reported)
        result.signal = SIGKILL;
    else if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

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
    const Launch launch = prepare(options);
    if (stop.stop_requested())
        throw Error(Error::Kind::cancelled, launch.program, "cancelled before " + launch.program + " started");

    auto [outputRead, outputWrite] = makePipe(launch.program);
    UniqueFd errorRead, errorWrite;
    if (options.separateErrorOutput)
        std::tie(errorRead, errorWrite) = makePipe(launch.program);
    UniqueFd inputRead, inputWrite;
    if (options.input) {
        std::tie(inputRead, inputWrite) = makePipe(launch.program);
    } else {
        inputRead = UniqueFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        if (!inputRead)
            failLaunch(launch.program, "no /dev/null", errno);
    }
    auto [wakeRead, wakeWrite] = makePipe(launch.program, O_NONBLOCK);

    std::optional<SigpipeHold> sigpipeHold;
    if (options.input)
        sigpipeHold.emplace();

    const SteadyTime start = std::chrono::steady_clock::now();
    std::unique_ptr<Running> running = spawn(launch, inputRead, outputWrite, errorWrite);
    outputWrite.reset();
    errorWrite.reset();
    inputRead.reset();
    return pump(*running, options, std::move(outputRead), std::move(errorRead), std::move(inputWrite), wakeRead,
                wakeWrite, start, stop);
}

} // namespace tarvik
