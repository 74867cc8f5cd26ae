#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

class ControlGroup;

// Runs one child process to its end and hands back what happened. The child gets exactly the
// given argument vector and environment (no shell, nothing inherited), its own process group,
// and one pipe shared by standard output and standard error (or one pipe each, on request). A time-out or a stop request sends
// SIGTERM to the whole group, then SIGKILL once the grace period has passed. Each run is
// contained: whatever the child started, in its group or not (setsid), ends with the child.
//
// `run` blocks: call it on a worker thread with that thread's stop token. `start` starts a child
// that lives on, tracked by a process descriptor.
class Process {
public:
    // A host account to run as.
    struct User {
        uid_t uid = 0;
        gid_t gid = 0;
    };

    struct Options {
        // arguments[0] names the program: a path (relative ones against `workingDirectory`) when
        // it holds a "/", otherwise it is looked up on the PATH of `environment`.
        std::vector<std::string> arguments;
        // The child's whole environment.
        std::map<std::string, std::string> environment;
        // Empty: the caller's current folder.
        std::filesystem::path workingDirectory;
        // Written to the child's standard input, which is then closed; without it standard input
        // reads from /dev/null.
        std::optional<std::string> input;
        std::optional<std::chrono::duration<double>> timeout;
        // Time between SIGTERM and SIGKILL, after a time-out or a stop request.
        std::chrono::duration<double> grace = std::chrono::seconds(3);
        // Receives the merged output piece by piece as it arrives, on the calling thread. The
        // output then goes there alone and `Result::output` stays empty, so that a large output
        // is never held twice.
        std::function<void(std::string_view chunk)> onOutput;
        // Standard error into a pipe of its own, gathered in `Result::errorOutput` (never passed
        // to `onOutput`), for callers that must tell the two apart.
        bool separateErrorOutput = false;
        // Bytes kept of the output and of the error output each; the rest is read and dropped.
        std::size_t outputLimit = SIZE_MAX;

        // Runs the child as this account, without supplementary groups (needs root).
        std::optional<User> user;
        // Descriptors of this process handed to the child as 3, 4, … in this order (without
        // close-on-exec there); the caller keeps its own and may close them once `run` returns.
        // Every other descriptor is closed in the child.
        std::vector<int> descriptors;
        // Runs in the child once the descriptors are in place, before it changes folder and starts
        // the program: a forked copy of a threaded process, so async-signal-safe calls only (no
        // allocation, no locks). A non-zero result is an errno, and the launch fails with it.
        std::function<int()> beforeStart;
        // A descriptor holding a compiled system-call filter (as sandbox::filterDescriptor makes)
        // that the program runs under, loaded last, after everything else the child sets up.
        int systemCallFilter = -1;
        // The child starts inside this group, and so does everything it starts. A run's time-out
        // does not count the time the group spends frozen.
        const ControlGroup* controlGroup = nullptr;
        // A process descriptor: the child runs in every namespace of that process, at its root, and
        // `workingDirectory` and arguments[0] (an absolute path) are read there. Only for runs that
        // are not `contained` and for `start`.
        int namespacesOf = -1;
        // Whether the run takes everything the child started along with it. When it does not, the
        // run is over once the child itself has ended, and what it left running in the background
        // goes on (inside `controlGroup`, say) with whatever it has not printed yet. The child then
        // starts with the cost of a plain spawn: no copy of this process is made.
        bool contained = true;
    };

    struct Result {
        int exitCode = 0;        // meaningful when `signal` is 0
        int signal = 0;          // the signal that ended the child, 0 when it exited on its own
        std::string output;      // empty when `onOutput` took it
        std::string errorOutput; // standard error, when kept apart by `separateErrorOutput`
        bool timedOut = false;   // the time-out fired and termination began
        bool cancelled = false;  // the stop request came first and termination began
        // Something the child started was still running when the child ended and was ended with
        // it, so whatever it would have printed later is missing.
        bool endedLeftovers = false;
        double duration = 0; // seconds from just before the launch to the last output read

        bool exitedNormally() const { return signal == 0; }
    };

    class Error : public std::runtime_error {
    public:
        enum class Kind {
            programNotFound, // subject: the program as given
            notADirectory,   // subject: the working folder
            launchFailed,    // subject: the program as given
            cancelled,       // stopped before anything was started
        };
        Error(Kind kind, std::string subject, const std::string& message)
            : std::runtime_error(message), kind(kind), subject(std::move(subject))
        {}
        Kind kind;
        std::string subject;
    };

    static Result run(const Options& options, std::stop_token stop = {});

    // A child started by `start`: the leader of a session of its own, with standard input, output
    // and error on the null device, killed with the calling thread's end. Dropping it ends the child
    // and its process group.
    class Child {
    public:
        Child() = default;
        Child(pid_t pid, UniqueFd handle) : m_pid(pid), m_handle(std::move(handle)) {}
        Child(Child&& other) noexcept;
        Child& operator=(Child&& other) noexcept;
        Child(const Child&) = delete;
        Child& operator=(const Child&) = delete;
        ~Child() { end(); }

        // Its id as this process sees it; meaningful only while it has not been collected.
        pid_t pid() const { return m_pid; }
        // A process descriptor, readable once the child has ended; -1 for none.
        int handle() const { return m_handle.get(); }
        bool running() const;
        // Sends `signal` to the child alone, through its descriptor.
        void signal(int signal) const;
        // Kills the child and its process group, and collects the child.
        void end();

    private:
        pid_t m_pid = -1;
        UniqueFd m_handle;
    };

    // Starts the program of `options` (its arguments, environment, working folder, user,
    // descriptors, control group and namespaces) and returns once it runs. Throws Error.
    static Child start(const Options& options);

    // The file `program` names for a child running in `workingDirectory` with `path` as its PATH,
    // or nothing when no executable file is found.
    static std::optional<std::filesystem::path> locate(const std::string& program, std::string_view path,
                                                       const std::filesystem::path& workingDirectory);
};

} // namespace tarvik
