#pragma once

#include "TarvikMacApp/AgentTools/ComputerClient.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// One pending consent question: the command an agent wants to run outside the boundary, and why
// it asks. `answer` is called once with the person's decision (true: run it).
struct TarvikMacPermission {
    // A command to run on this computer, or something an agent would do in the person's name
    // outside it (send a mail, add an event, save a document), which `command` then describes.
    enum class Kind { command, outsideAction };

    tarvik::Uuid id;
    std::string command;
    std::string reason;
    std::function<void(bool)> answer;
    Kind kind = Kind::command;
};

// Commands on this computer, in the one folder the person chose: the folder, the judgement on
// each command, and the runner.
//
// An allowed command runs inside a boundary (bubblewrap) and is treated as hostile: its own user
// (never root on the host: as root, the application runs it as an account of its own), mount,
// PID, network, IPC, UTS and cgroup namespaces, no capabilities, a system-call filter, bounded
// processes and memory, an allow-listed environment, a private empty home with a little harmless
// configuration, and the folder as the one place it may write, but for what would later run or be
// obeyed outside the boundary: shell start-up files, and git's own state (every ".git" at any
// depth and every folder of a bare repository's form), which git on this computer obeys, the
// person's own in a terminal too. What of git's state a command there makes is set aside once it
// ends, and said so in its result; changing a repository is for commands the person approves. No
// socket of the person's (display, buses, agents, loopback services) is inside. A command the
// person approved runs outside it, with the person's full rights, its git starting no program a
// repository in the folder names. Where the boundary cannot be put up, every command asks.
class TarvikMacHere {
public:
    static constexpr std::string_view folderKey = "ambrel.here.folder";

    class Verdict {
    public:
        enum class Kind { ask, refused, allowed };

        static Verdict ask(std::string reason) { return {Kind::ask, std::move(reason)}; }
        static Verdict refused(std::string reason) { return {Kind::refused, std::move(reason)}; }
        static Verdict allowed() { return {Kind::allowed, {}}; }

        Kind kind() const { return m_kind; }
        // The sentence for the person; empty for allowed.
        const std::string& reason() const { return m_reason; }
        friend bool operator==(const Verdict&, const Verdict&) = default;

    private:
        Verdict(Kind kind, std::string reason) : m_kind(kind), m_reason(std::move(reason)) {}
        Kind m_kind;
        std::string m_reason;
    };

    enum class Boundary {
        sandboxed, // inside the boundary: for allowed commands
        fullRights // as the person, outside it: only after the person approved
    };

    enum class FolderAccess {
        writable, // the command's own folder
        readOnly  // for a command that may look but not change anything
    };

    // The chosen folder; nothing when none is stored, the path no longer names a directory, or it
    // is refused (see folderRefusal).
    static std::optional<std::filesystem::path> folder();
    static void setFolder(const std::optional<std::filesystem::path>& folder);

    static Verdict verdict(std::string_view command);
    // The program of each simple command, and of each command a wrapper such as env or xargs runs,
    // as the shell reads it.
    static std::vector<std::string> words(std::string_view command);
    static bool leavesFolder(std::string_view command);

    // Whether the boundary can be put up on this machine (probed once bubblewrap is found).
    static bool boundaryAvailable();
    // Whether `folder` is the person's home folder or holds it: no folder for commands, since the
    // person's start-up files, keys and everything else would be theirs to change.
    static bool holdsHome(const std::filesystem::path& folder);
    // Why `folder` can be no folder for commands, missions and their file tools, or nothing when
    // it can be: the home folder, a shared temporary folder (/tmp and its kin), this application's
    // own data, settings and keys, and /usr, /var, /bin, /sbin, /lib*, /opt and /srv themselves are
    // refused, and so is any folder holding one; so are /etc, /run, /proc, /sys, /dev and /boot with
    // everything inside them.
    static std::optional<std::string> folderRefusal(const std::filesystem::path& folder);
    // The verdict acted on: without a boundary an allowed command asks as well, since it would run
    // with the person's full rights.
    static Verdict decision(std::string_view command, bool boundaryInPlace);
    // What the consent question says: the whole command and that it runs with the person's full rights.
    static std::string consentText(const TarvikMacPermission& permission);

    // The person's login shell with the command: SHELL (or /bin/zsh) with "-l", "-c" and the command.
    static std::vector<std::string> shellArguments(const std::string& command);

    // Runs `arguments` (no shell) inside the boundary, in `folder` with the given access, standard
    // output and error interleaved. With `onOutput` the output goes there piece by piece instead of
    // into the result, the sentence on what of git's state was set aside last. Throws
    // std::runtime_error, with the sentence for the person, when the boundary cannot be put up,
    // and Process::Error when the program cannot start. Blocks: call it on a worker thread.
    static tarvik::Process::Result runEnclosed(const std::vector<std::string>& arguments,
                                               const std::filesystem::path& folder, FolderAccess access,
                                               std::stop_token stop, std::chrono::duration<double> timeLimit,
                                               std::function<void(std::string_view chunk)> onOutput = {});
    // Runs the command in `folder` and never fails: a failed start gives exit code -1 and the
    // reason as standard error; a command outliving `timeLimit` is terminated (and killed 5 seconds
    // later) with exit code -1 and the stopping sentence. Inside the boundary, what of git's state
    // the command made is set aside afterwards, with a sentence saying so at the end of standard
    // error. Blocks: call it on a worker thread.
    static TarvikComputerRun run(const std::string& command, const std::filesystem::path& folder, Boundary boundary,
                                 std::stop_token stop = {},
                                 std::chrono::duration<double> timeLimit = std::chrono::seconds(300));
};
