#include "TarvikPlatform/Process.hpp"

#include "TarvikPlatform/ControlGroup.hpp"
#include "TarvikPlatform/GrowingBuffer.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <span>
#include <sys/mman.h>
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
    std::optional<Process::User> user;
    std::vector<int> descriptors;
    const std::function<int()>* beforeStart = nullptr;
    std::vector<int> joins;
    int namespacesOf = -1;
    std::string filter;
    sock_fprog filterProgram{};
    // Room for the descriptors' sources and moves in the child, where nothing may be allocated.
    mutable std::vector<int> sources;
    mutable std::vector<int> moved;
};

Launch prepare(const Process::Options& options, bool contained)
{
    using Error = Process::Error;
    if (options.arguments.empty())
        throw Error(Error::Kind::programNotFound, "", "no program given");
    Launch launch;
    launch.program = options.arguments.front();
    const std::string& program = launch.program;
    launch.folder = options.workingDirectory;
    launch.user = options.user;
    for (const int fd : options.descriptors) {
        if (::fcntl(fd, F_GETFD) < 0)
            failLaunch(program, "a descriptor to hand over is not open", EBADF);
    }
    if (options.systemCallFilter >= 0) {
        char buffer[4096];
        ssize_t count;
        for (off_t at = 0; (count = ::pread(options.systemCallFilter, buffer, sizeof buffer, at)) > 0; at += count)
            launch.filter.append(buffer, static_cast<std::size_t>(count));
        if (count < 0 || launch.filter.empty() || launch.filter.size() % sizeof(sock_filter) != 0)
            failLaunch(program, "unreadable system-call filter", count < 0 ? errno : EINVAL);
    }
    launch.descriptors = options.descriptors;
    if (options.beforeStart)
        launch.beforeStart = &options.beforeStart;
    launch.filterProgram.len = static_cast<unsigned short>(launch.filter.size() / sizeof(sock_filter));
    if (options.controlGroup)
        launch.joins = options.controlGroup->joinDescriptors();
    launch.namespacesOf = options.namespacesOf;
    launch.sources.resize(options.descriptors.size() + 4);
    launch.moved.resize(options.descriptors.size() + 4);
    if (launch.namespacesOf >= 0) {
        // Paths are read in the other namespaces, where only the child can look them up.
        if (contained)
            failLaunch(program, "a contained run cannot enter other namespaces", EINVAL);
        if (!program.starts_with('/'))
            throw Error(Error::Kind::programNotFound, program, "program not found: " + program);
        launch.executable = program;
    } else {
        if (!launch.folder.empty()) {
            std::error_code error;
            if (!fs::is_directory(launch.folder, error))
                throw Error(Error::Kind::notADirectory, launch.folder.string(),
                            "not a folder: " + launch.folder.string());
        }
        auto pathEntry = options.environment.find("PATH");
        auto located = Process::locate(program, pathEntry == options.environment.end() ? "" : pathEntry->second,
                                       launch.folder);
        if (!located)
            throw Error(Error::Kind::programNotFound, program, "program not found: " + program);
        // The child changes folder before it starts the program, so a relative path would miss.
        launch.executable = fs::absolute(*located);
    }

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

// Closes every descriptor from 3 on but the given ones (negative ones stand for none).
void keepOnly(int* kept, std::size_t count)
{
    std::sort(kept, kept + count);
    unsigned first = 3;
    for (const int fd : std::span(kept, count)) {
        if (fd >= static_cast<int>(first)) {
            if (fd > static_cast<int>(first))
                ::close_range(first, static_cast<unsigned>(fd) - 1, 0);
            first = static_cast<unsigned>(fd) + 1;
        }
    }
    ::close_range(first, ~0U, 0);
}

// The last steps of every child: its user, its descriptors (`sources` become 0, 1, 2, 3, … in
// order), its folder, clean signals, the
// program. `report`, when not negative, is a source that must close on exec: it is told where it
// was placed. Returns the errno of the step that failed. Async-signal-safe calls only, and raw system
// calls for the user: the C library's wrappers would try to change every thread of this process.
int execute(const Launch& launch, const int* sources, std::size_t count, int& report)
{
    if (launch.user) {
        const uid_t uid = launch.user->uid;
        const gid_t gid = launch.user->gid;
        // In another user namespace the groups were dropped before it was entered: it may forbid it.
        if ((launch.namespacesOf < 0 && ::syscall(SYS_setgroups, 0, nullptr) != 0) ||
            ::syscall(SYS_setresgid, gid, gid, gid) != 0 || ::syscall(SYS_setresuid, uid, uid, uid) != 0)
            return errno;
    }
    // Set after the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A child given less than this process has must not win it back through a set-user-id program.
    if (launch.user || launch.namespacesOf >= 0)
        ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    // Every source is first moved above all sources and targets, so no placement overwrites a
    // source still to be placed; nothing else the application opened reaches the program.
    int floor = static_cast<int>(count);
    for (std::size_t index = 0; index < count; ++index)
        floor = std::max(floor, sources[index] + 1);
    for (std::size_t index = 0; index < count; ++index) {
        launch.moved[index] = ::fcntl(sources[index], F_DUPFD_CLOEXEC, floor);
        if (launch.moved[index] < 0)
            return errno;
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (::dup2(launch.moved[index], static_cast<int>(index)) < 0)
            return errno;
    }
    ::close_range(static_cast<unsigned>(count), ~0U, 0);
    if (report >= 0) {
        report = static_cast<int>(count) - 1;
        ::fcntl(report, F_SETFD, FD_CLOEXEC);
    }

    if (launch.beforeStart) {
        if (const int error = (*launch.beforeStart)(); error != 0)
            return error;
    }
    if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0)
        return errno;
    // A clean signal mask and default dispositions, whatever this process ignores or blocks.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal)
        ::sigaction(signal, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!launch.filter.empty()) {
        // The address is taken here: the launch was moved since it was prepared.
        sock_fprog program = launch.filterProgram;
        program.filter = reinterpret_cast<sock_filter*>(const_cast<char*>(launch.filter.data()));
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return errno;
    }
    ::execve(launch.executable.c_str(), launch.argv.data(), launch.envp.data());
    return errno;
}

// The sources of a child's descriptors 0, 1, 2, then the handed ones, in `launch.sources`.
std::size_t childSources(const Launch& launch, int input, int output, int errorOutput)
{
    int* sources = launch.sources.data();
    sources[0] = input;
    sources[1] = output;
    sources[2] = errorOutput >= 0 ? errorOutput : output;
    std::size_t count = 3;
    for (const int fd : launch.descriptors)
        sources[count++] = fd;
    return count;
}

// The child of the keeper: becomes the program. Async-signal-safe calls only.
[[noreturn]] void becomeProgram(const Launch& launch, int input, int output, int errorOutput, int execReport)
{
    ::setpgid(0, 0);
    // The report of a failed exec follows the handed descriptors and stays open up to the exec.
    std::size_t count = childSources(launch, input, output, errorOutput);
    launch.sources[count++] = execReport;
    int report = execReport;
    int error = execute(launch, launch.sources.data(), count, report);
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {}
    ::_exit(127);
}

// What a spawn that shares this process's memory (without copying it, as posix_spawn does) works
// from; the children write their outcome back into it.
struct DirectSpawn {
    const Launch* launch = nullptr;
    int input = -1;
    int output = -1;
    int errorOutput = -1;
    char* programStack = nullptr;
    int error = 0;
    pid_t program = 0;
};

// The children of a direct spawn run on stacks of their own, which AddressSanitizer does not know:
// its bookkeeping before a call that does not return would read them as overflowing the parent's.
#define TARVIK_ON_SPAWN_STACK __attribute__((no_sanitize_address))

[[noreturn]] TARVIK_ON_SPAWN_STACK void becomeDirectProgram(DirectSpawn& spawn)
{
    ::setsid();
    const std::size_t count = childSources(*spawn.launch, spawn.input, spawn.output, spawn.errorOutput);
    int noReport = -1;
    spawn.error = execute(*spawn.launch, spawn.launch->sources.data(), count, noReport);
    ::_exit(127);
}

TARVIK_ON_SPAWN_STACK int directProgram(void* argument)
{
    becomeDirectProgram(*static_cast<DirectSpawn*>(argument));
}

// The first child of a direct spawn: joins the control group, enters the namespaces, then becomes
// the program or, to land in the other process namespace, starts it as its own sibling.
TARVIK_ON_SPAWN_STACK int directSpawn(void* argument)
{
    auto& spawn = *static_cast<DirectSpawn*>(argument);
    const Launch& launch = *spawn.launch;
    for (const int join : launch.joins) {
        if (::write(join, "0", 1) != 1) {
            spawn.error = errno;
            ::_exit(127);
        }
    }
    if (launch.namespacesOf < 0)
        becomeDirectProgram(spawn);
    if (launch.user && ::syscall(SYS_setgroups, 0, nullptr) != 0) {
        spawn.error = errno;
        ::_exit(127);
    }
    if (::setns(launch.namespacesOf, CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC |
                                         CLONE_NEWUTS | CLONE_NEWCGROUP) != 0) {
        spawn.error = errno;
        ::_exit(127);
    }
    // Entering a process namespace places only this process's children in it. As a sibling the
    // program stays the caller's own child, collected and watched like any other.
    const pid_t program = ::clone(directProgram, spawn.programStack, CLONE_VM | CLONE_VFORK | CLONE_PARENT, &spawn);
    if (program < 0)
        spawn.error = errno;
    spawn.program = program;
    ::_exit(0);
}

// Starts the program without a keeper, sharing this process's memory until it runs; returns its id
// once it runs. Throws launchFailed when it could not be started.
pid_t spawnDirect(const Launch& launch, int input, int output, int errorOutput)
{
    constexpr std::size_t stackSize = 128 * 1024;
    void* stacks = ::mmap(nullptr, 2 * stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1,
                          0);
    if (stacks == MAP_FAILED)
        failLaunch(launch.program, "no memory for the spawn", errno);
    DirectSpawn spawn{.launch = &launch,
                      .input = input,
                      .output = output,
                      .errorOutput = errorOutput,
                      .programStack = static_cast<char*>(stacks) + 2 * stackSize};
    // No handler of this process may run in a child that shares its memory: signals wait until
    // the child has reset them all.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t first = ::clone(directSpawn, static_cast<char*>(stacks) + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD,
                                &spawn);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::munmap(stacks, 2 * stackSize);
    if (first < 0)
        failLaunch(launch.program, "spawn failed", cloneError);
    pid_t program = first;
    if (launch.namespacesOf >= 0) {
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {}
        program = spawn.program;
    }
    if (spawn.error != 0) {
        if (program > 0) {
            while (::waitpid(program, nullptr, 0) < 0 && errno == EINTR) {}
        }
        failLaunch(launch.program, "spawn failed", spawn.error);
    }
    return program;
}

// The process between this one and the program, which contains the run: as a child subreaper it
// inherits whatever the program's descendants leave behind, setsid or not, and once the program
// has ended it kills them all before it ends itself. Async-signal-safe calls only.
[[noreturn]] void keepRun(const Launch& launch, pid_t parent, UniqueFd& input, UniqueFd& output, UniqueFd& errorOutput,
                          int report)
{
    sigset_t all;
    sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(1);
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (const int join : launch.joins) {
        if (::write(join, "0", 1) != 1) {
            sendReport(report, {Report::notStarted, errno});
            ::_exit(1);
        }
    }
    // The keeper holds nothing but its three ends and the program's handed descriptors: a copy of
    // the input pipe's other end here would keep the program from ever reading the end of its input.
    int* kept = launch.sources.data();
    std::size_t keptCount = 0;
    for (const int fd : {input.get(), output.get(), errorOutput.get(), report})
        kept[keptCount++] = fd;
    for (const int fd : launch.descriptors)
        kept[keptCount++] = fd;
    keepOnly(kept, keptCount);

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

// The running keeper, or the program itself when the run is not contained, reaped exactly once;
// if the run unwinds early, the program's group is killed first, and the keeper then ends
// everything else.
class Running {
public:
    Running(pid_t keeper, UniqueFd report) : m_keeper(keeper), m_report(std::move(report)) {}
    explicit Running(pid_t program) : m_keeper(-1), m_child(program) {}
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

    bool contained() const { return m_keeper > 0; }
    // The process whose end ends the run.
    pid_t watched() const { return contained() ? m_keeper : m_child; }
    pid_t child() const { return m_child; }
    int report() const { return m_report.get(); }
    void setChild(pid_t child) { m_child = child; }
    int reap()
    {
        int status = 0;
        while (::waitpid(watched(), &status, 0) < 0 && errno == EINTR) {}
        m_reaped = true;
        return status;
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
    const pid_t parent = ::getpid();
    const pid_t keeper = ::fork();
    if (keeper == 0)
        keepRun(launch, parent, input, output, errorOutput, reportWrite.get());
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

// What the program writes, gathered where it can grow without being copied, so that a large
// output is never held twice; handed to the result at the end.
class OutputGathering {
public:
    // Takes what is waiting in the pipe, a few reads at most so that one busy pipe does not keep
    // the other waiting; closes the pipe at its end.
    void readPendingFrom(UniqueFd& pipe, bool isErrorOutput, const Process::Options& options)
    {
        for (int turn = 0; turn < readsPerTurn && pipe; ++turn) {
            ssize_t count = ::read(pipe.get(), m_buffer.data(), m_buffer.size());
            if (count > 0) {
                std::string_view chunk(m_buffer.data(), static_cast<std::size_t>(count));
                // A caller that takes the pieces keeps the one copy it needs.
                GrowingBuffer& kept = isErrorOutput ? m_errorOutput : m_output;
                if (options.onOutput && !isErrorOutput)
                    options.onOutput(chunk);
                else
                    kept.append(chunk.substr(0, options.outputLimit - std::min(options.outputLimit, kept.size())));
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                return;
            } else {
                pipe.reset();
            }
        }
    }

    void handTo(Process::Result& result)
    {
        result.output = m_output.take();
        result.errorOutput = m_errorOutput.take();
    }

private:
    GrowingBuffer m_output;
    GrowingBuffer m_errorOutput;
    std::string m_buffer = std::string(readSize, '\0');
};

// Writes as much of the input as the pipe takes without waiting; closes the pipe once all is
// written or the child closed its end.
void writeInput(UniqueFd& inputWrite, const std::string& input, std::size_t& inputOffset)
{
    if (!inputWrite)
        return;
    if (inputOffset == 0)
        setNonBlocking(inputWrite);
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
}

// The time-out, the stop request and the grace before the hard kill of one run's group. The
// time-out stands still while the run's group is frozen.
class RunEnding {
public:
    RunEnding(const Process::Options& options, pid_t group, SteadyTime start)
        : m_group(group),
          m_grace(toSteady(options.grace)),
          m_freezing(options.controlGroup ? options.controlGroup->watchFreezing() : UniqueFd())
    {
        if (options.timeout)
            m_timeoutAt = start + toSteady(*options.timeout);
    }

    // Starts or hardens the ending the time and the stop request call for, marking why in the result.
    void follow(SteadyTime now, const std::stop_token& stop, Process::Result& result)
    {
        followFreezing(now);
        if (!m_killAt && stop.stop_requested())
            beginTermination(result.cancelled, now);
        if (!m_killAt && m_timeoutAt && !m_frozen && now >= *m_timeoutAt)
            beginTermination(result.timedOut, now);
        if (m_killAt && !m_killed && now >= *m_killAt) {
            ::kill(-m_group, SIGKILL);
            m_killed = true;
        }
    }

    // How long the wait may last before the next deadline; -1 when none is due.
    int waitMs(SteadyTime now) const
    {
        std::optional<SteadyTime> wakeAt = m_killAt ? (m_killed ? std::nullopt : m_killAt)
                                                    : (m_frozen ? std::nullopt : m_timeoutAt);
        if (!wakeAt)
            return -1;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - now).count();
        return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
    }

    const UniqueFd& freezing() const { return m_freezing; }

private:
    void followFreezing(SteadyTime now)
    {
        if (!m_freezing)
            return;
        const bool frozenNow = ControlGroup::frozenAt(m_freezing.get());
        if (frozenNow && !m_frozen)
            m_frozenSince = now;
        else if (!frozenNow && m_frozen && m_timeoutAt)
            *m_timeoutAt += now - m_frozenSince;
        m_frozen = frozenNow;
    }

    void beginTermination(bool& reason, SteadyTime now)
    {
        reason = true;
        ::kill(-m_group, SIGTERM);
        m_killAt = now + m_grace;
    }

    pid_t m_group;
    std::chrono::steady_clock::duration m_grace;
    UniqueFd m_freezing;
    std::optional<SteadyTime> m_timeoutAt;
    std::optional<SteadyTime> m_killAt;
    bool m_killed = false;
    bool m_frozen = false;
    SteadyTime m_frozenSince{};
};

// The descriptors one wait of the run watches, each in its slot when present.
class RunWatch {
public:
    static constexpr nfds_t unused = 6;
    pollfd fds[unused];
    nfds_t count = 0;
    nfds_t outputSlot = unused;
    nfds_t errorSlot = unused;
    nfds_t inputSlot = unused;

    RunWatch(const UniqueFd& exitWatch, const UniqueFd& wakeRead, const UniqueFd& freezing, const UniqueFd& outputRead,
             const UniqueFd& errorRead, const UniqueFd& inputWrite)
    {
        fds[count++] = {exitWatch.get(), POLLIN, 0};
        fds[count++] = {wakeRead.get(), POLLIN, 0};
        if (freezing)
            fds[count++] = {freezing.get(), POLLPRI, 0};
        outputSlot = watch(outputRead, POLLIN);
        errorSlot = watch(errorRead, POLLIN);
        inputSlot = watch(inputWrite, POLLOUT);
    }

    bool exited() const { return fds[0].revents != 0; }
    bool woken() const { return fds[1].revents != 0; }
    bool ready(nfds_t slot) const { return slot < count && fds[slot].revents != 0; }

private:
    nfds_t watch(const UniqueFd& fd, short events)
    {
        if (!fd)
            return unused;
        fds[count] = {fd.get(), events, 0};
        return count++;
    }
};

// Reaps the run and fills in how the program ended and how long it took.
void recordEnd(Running& running, SteadyTime start, Process::Result& result)
{
    Report last;
    bool reported = true;
    int status = 0;
    if (running.contained()) {
        reported = receiveReport(running.report(), last) && last.kind == Report::ended;
        running.reap();
        status = reported ? last.value : 0;
        result.endedLeftovers = reported && last.leftovers != 0;
    } else {
        status = running.reap();
    }
    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!reported)
        result.signal = SIGKILL;
    else if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

// Feeds the input, hands out the output and enforces the time-out and the stop request until the
// keeper has ended, then reports how the program ended.
Process::Result pump(Running& running, const Process::Options& options, UniqueFd outputRead, UniqueFd errorRead,
                     UniqueFd inputWrite, const UniqueFd& wakeRead, const UniqueFd& wakeWrite, SteadyTime start,
                     std::stop_token stop)
{
    // A descriptor that turns readable when the keeper ends (the C library's wrapper lacks C
    // linkage in this release, hence the raw call).
    UniqueFd exitWatch(static_cast<int>(::syscall(SYS_pidfd_open, running.watched(), 0)));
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
    OutputGathering gathered;
    std::size_t inputOffset = 0;
    if (inputWrite)
        writeInput(inputWrite, *options.input, inputOffset);
    RunEnding ending(options, running.child(), start);

    bool ended = false;
    while (!ended) {
        const SteadyTime now = std::chrono::steady_clock::now();
        ending.follow(now, stop, result);
        RunWatch watch(exitWatch, wakeRead, ending.freezing(), outputRead, errorRead, inputWrite);
        if (::poll(watch.fds, watch.count, ending.waitMs(now)) < 0) {
            if (errno == EINTR)
                continue;
            failLaunch(options.arguments.front(), "cannot wait for the child", errno);
        }
        if (watch.ready(watch.outputSlot))
            gathered.readPendingFrom(outputRead, false, options);
        if (watch.ready(watch.errorSlot))
            gathered.readPendingFrom(errorRead, true, options);
        if (watch.ready(watch.inputSlot))
            writeInput(inputWrite, *options.input, inputOffset);
        if (watch.woken()) {
            char drain[16];
            while (::read(wakeRead.get(), drain, sizeof drain) > 0) {}
        }
        ended = watch.exited();
    }

    inputWrite.reset();
    // What is already in the pipe: in a contained run everything that could write to it has ended;
    // otherwise what the background still writes is not waited for.
    gathered.readPendingFrom(outputRead, false, options);
    gathered.readPendingFrom(errorRead, true, options);
    recordEnd(running, start, result);
    gathered.handTo(result);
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
    const Launch launch = prepare(options, options.contained);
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
    std::unique_ptr<Running> running =
        options.contained
            ? spawn(launch, inputRead, outputWrite, errorWrite)
            : std::make_unique<Running>(spawnDirect(launch, inputRead.get(), outputWrite.get(), errorWrite.get()));
    outputWrite.reset();
    errorWrite.reset();
    inputRead.reset();
    return pump(*running, options, std::move(outputRead), std::move(errorRead), std::move(inputWrite), wakeRead,
                wakeWrite, start, stop);
}

Process::Child Process::start(const Options& options)
{
    const Launch launch = prepare(options, false);
    const UniqueFd nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nullDevice)
        failLaunch(launch.program, "no /dev/null", errno);
    const pid_t pid = spawnDirect(launch, nullDevice.get(), nullDevice.get(), nullDevice.get());
    UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!handle) {
        const int error = errno;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        failLaunch(launch.program, "cannot watch the child", error);
    }
    return Child(pid, std::move(handle));
}

Process::Child::Child(Child&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_handle(std::move(other.m_handle))
{}

Process::Child& Process::Child::operator=(Child&& other) noexcept
{
    if (this != &other) {
        end();
        m_pid = std::exchange(other.m_pid, -1);
        m_handle = std::move(other.m_handle);
    }
    return *this;
}

bool Process::Child::running() const
{
    pollfd ended{m_handle.get(), POLLIN, 0};
    return m_handle && ::poll(&ended, 1, 0) == 0;
}

void Process::Child::signal(int signal) const
{
    if (m_handle)
        ::syscall(SYS_pidfd_send_signal, m_handle.get(), signal, nullptr, 0);
}

void Process::Child::end()
{
    if (m_pid <= 0)
        return;
    // Uncollected, the child keeps its id and with it its group's: neither can name anyone else.
    ::kill(-m_pid, SIGKILL);
    signal(SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
    m_handle.reset();
}

} // namespace tarvik
