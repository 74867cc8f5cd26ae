#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::backend {

// A host account a child runs as instead of the server's own.
struct HostUser {
    uid_t uid = 0;
    gid_t gid = 0;
};

struct ChildLaunch {
    // arguments[0] is the program's absolute path.
    std::vector<std::string> arguments;
    // The child's whole environment.
    std::map<std::string, std::string> environment{};
    std::optional<HostUser> user{};
    // Handed to the child as its descriptor 3 (a pipe the program reports on); -1 for none.
    int reportDescriptor = -1;
};

// What one command printed, separately, and how it ended.
struct CapturedRun {
    std::string standardOutput;
    std::string standardError;
    int exitCode = 0;
    bool timedOut = false;
};

// A pipe whose ends close on exec (the read end first); a child gets an end only as its descriptor
// 3. Throws std::system_error.
std::pair<UniqueFd, UniqueFd> childPipe();

// One long-lived child, leader of a process group of its own, with standard input, output and
// error on the null device. It dies with the server, and ends (SIGKILL to its group) when dropped.
//
// The platform's process runner suits commands that run to their end and take everything they
// started with them; the sandbox's parts live on and are paused and resumed by signal instead.
class ChildGroup {
public:
    ChildGroup() = default;
    // Throws std::system_error when the child cannot be started.
    explicit ChildGroup(const ChildLaunch& launch);
    ChildGroup(ChildGroup&& other) noexcept;
    ChildGroup& operator=(ChildGroup&& other) noexcept;
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;
    ~ChildGroup();

    pid_t pid() const { return m_pid; }
    bool running() const { return m_pid > 0; }
    void signalGroup(int signal) const;
    // Kills the group and collects the child.
    void end();

private:
    pid_t m_pid = -1;
};

// Runs one command to its end with separate output and error pipes and a time limit, after which
// its process group is killed. It counts as ended when the command itself exits: what it left
// running in the background (a window opened with "&") stays, and so does anything it has not yet
// written. Each stream keeps at most `outputLimit` bytes. Throws std::system_error when the command
// cannot be started.
CapturedRun runCaptured(const ChildLaunch& launch, std::chrono::milliseconds timeLimit,
                        std::size_t outputLimit = 4 << 20);

} // namespace tarvik::backend
