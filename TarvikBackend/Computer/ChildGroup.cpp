/*
 * Starts child processes with fork and execve and ends them through their process group. forkChild
 * serves both uses: ChildGroup holds the pid of one long-lived child and kills its group when
 * dropped, while runCaptured runs one command, polls its two pipes and its exit together, and
 * returns what it printed. Each child calls setsid, so its group id equals its pid and a signal to
 * -pid also reaches what it started in that group. A ChildGroup's pid is -1 once its child is
 * collected or moved away, and nothing is signalled then.
 */
#include "TarvikBackend/Computer/ChildGroup.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

namespace tarvik::backend {
namespace {

// Reads errno, so it must be called straight after the call that failed.
[[noreturn]] void throwChildError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The argument and environment vectors, built before the fork: the child may only call what is
// safe between fork and exec.
struct ChildVectors {
    // Holds pointers into the strings of `launch`, which must therefore outlive these vectors.
    explicit ChildVectors(const ChildLaunch& launch)
    {
        for (const std::string& argument : launch.arguments)
            arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        for (const auto& [name, value] : launch.environment)
            environmentTexts.push_back(name + "=" + value);
        // A loop of its own: while environmentTexts still grows, its strings may move and leave
        // earlier pointers dangling.
        for (const std::string& text : environmentTexts)
            environment.push_back(const_cast<char*>(text.c_str()));
        environment.push_back(nullptr);
    }
    std::vector<char*> arguments;
    std::vector<std::string> environmentTexts;
    std::vector<char*> environment;
};

// Forks the child with `output` and `error` as its descriptors 1 and 2 (-1: the null device).
pid_t forkChild(const ChildLaunch& launch, int output, int error)
{
    if (launch.arguments.empty())
        throw std::system_error(EINVAL, std::generic_category(), "no program");
    const ChildVectors vectors(launch);
    const UniqueFd nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!nullDevice)
        throwChildError("open /dev/null");
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
        throwChildError("fork");
    if (pid > 0)
        return pid;

    ::setsid();
    // Groups go first and the user id last, because once root is given up the process may no
    // longer change its groups.
    if (launch.user) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(launch.user->gid, launch.user->gid, launch.user->gid) != 0 ||
            ::setresuid(launch.user->uid, launch.user->uid, launch.user->uid) != 0)
            ::_exit(126);
    }
    // Set after the change of user, which clears it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the server died before the death signal was set, that signal would never come; a changed
    // parent shows this, and the child leaves.
    if (::getppid() != parent)
        ::_exit(126);
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::dup2(nullDevice.get(), STDIN_FILENO);
    ::dup2(output >= 0 ? output : nullDevice.get(), STDOUT_FILENO);
    ::dup2(error >= 0 ? error : nullDevice.get(), STDERR_FILENO);
    // Comes after descriptors 0 to 2 are in place. With a report descriptor, closing starts at 4
    // so that 3 survives; otherwise it starts at 3.
    if (launch.reportDescriptor >= 0)
        ::dup2(launch.reportDescriptor, 3);
    ::close_range(launch.reportDescriptor >= 0 ? 4 : 3, ~0U, 0);
    // A signal mask survives exec, so signals blocked in the server's thread would stay blocked in
    // the program.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(vectors.arguments[0], vectors.arguments.data(), vectors.environment.data());
    ::_exit(127);
}

int childExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137, as a shell would report it.
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Reads what the pipe holds now; false at its end.
bool readChildOutput(UniqueFd& pipe, std::string& into, std::size_t limit)
{
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t count = ::read(pipe.get(), buffer.data(), buffer.size());
        if (count > 0) {
            // With a limit of 100 bytes, 90 held and 50 read, 10 are kept. Past the limit the pipe
            // is still emptied, so the child does not block on a full one.
            into.append(buffer.data(),
                        std::min<std::size_t>(static_cast<std::size_t>(count), limit - std::min(limit, into.size())));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        // Empty for now but still open at the other end; this needs a non-blocking pipe, or read
        // would wait instead.
        if (count < 0 && errno == EAGAIN)
            return true;
        // Once reset, the pipe is passed to poll as a negative descriptor, which poll ignores.
        pipe.reset();
        return false;
    }
}

} // namespace

std::pair<UniqueFd, UniqueFd> childPipe()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throwChildError("pipe");
    return {UniqueFd(ends[0]), UniqueFd(ends[1])};
}

ChildGroup::ChildGroup(const ChildLaunch& launch) : m_pid(forkChild(launch, -1, -1))
{}

ChildGroup::ChildGroup(ChildGroup&& other) noexcept : m_pid(std::exchange(other.m_pid, -1))
{}

ChildGroup& ChildGroup::operator=(ChildGroup&& other) noexcept
{
    if (this != &other) {
        end();
        m_pid = std::exchange(other.m_pid, -1);
    }
    return *this;
}

ChildGroup::~ChildGroup()
{
    end();
}

void ChildGroup::signalGroup(int signal) const
{
    // Without this check a pid of -1 would turn into a signal to process 1.
    if (m_pid > 0)
        ::kill(-m_pid, signal);
}

void ChildGroup::end()
{
    // Also makes a second call harmless. The child is killed by its own pid as well, since it may
    // not have reached setsid and have no group yet. Both signals precede waitpid, after which the
    // number may belong to another process.
    if (m_pid <= 0)
        return;
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {}
    m_pid = -1;
}

CapturedRun runCaptured(const ChildLaunch& launch, std::chrono::milliseconds timeLimit, std::size_t outputLimit)
{
    auto [outputRead, outputWrite] = childPipe();
    auto [errorRead, errorWrite] = childPipe();
    const pid_t pid = forkChild(launch, outputWrite.get(), errorWrite.get());
    // The parent's copies of the write ends must go, or the read ends would never report their
    // end.
    outputWrite.reset();
    errorWrite.reset();
    // A pidfd turns readable when the process exits, so poll can notice this even while background
    // children hold the pipes open.
    const UniqueFd exited(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!exited) {
        const int error = errno;
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw std::system_error(error, std::generic_category(), "pidfd_open");
    }
    for (UniqueFd* pipe : {&outputRead, &errorRead})
        ::fcntl(pipe->get(), F_SETFL, O_NONBLOCK);

    CapturedRun run;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    bool childEnded = false;
    while (!childEnded) {
        // Cut to whole milliseconds, so less than one left counts as time run out.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(-pid, SIGKILL);
            break;
        }
        std::array<pollfd, 3> watched{pollfd{exited.get(), POLLIN, 0}, pollfd{outputRead.get(), POLLIN, 0},
                                      pollfd{errorRead.get(), POLLIN, 0}};
        if (::poll(watched.data(), watched.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        if (watched[1].revents != 0)
            readChildOutput(outputRead, run.standardOutput, outputLimit);
        if (watched[2].revents != 0)
            readChildOutput(errorRead, run.standardError, outputLimit);
        childEnded = watched[0].revents != 0;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    run.exitCode = childExitCode(status);
    // Picks up what was written between the last poll and the exit.
    if (outputRead)
        readChildOutput(outputRead, run.standardOutput, outputLimit);
    if (errorRead)
        readChildOutput(errorRead, run.standardError, outputLimit);
    return run;
}

} // namespace tarvik::backend
