#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include "TarvikEngine/Shell.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct TarvikGitStatus {
    // As git's branch header names it; "(detached)" when there is no header.
    std::string branch = "(detached)";
    std::vector<std::string> staged;
    std::vector<std::string> modified;
    std::vector<std::string> untracked;

    bool isClean() const { return staged.empty() && modified.empty() && untracked.empty(); }

    friend bool operator==(const TarvikGitStatus&, const TarvikGitStatus&) = default;
};

struct TarvikGitCommit {
    std::string hash;
    std::string author;
    // Year-month-day.
    std::string date;
    std::string subject;

    friend bool operator==(const TarvikGitCommit&, const TarvikGitCommit&) = default;
};

#define TARVIK_ENUMERATE_GIT_ERROR_KINDS(X) X(notARepository) X(refused) X(failed)
class TarvikGitError : public std::exception {
public:
    enum class Kind { TARVIK_ENUMERATE_GIT_ERROR_KINDS(TARVIK_ENUM_CASE) };

    static TarvikGitError notARepository(std::string folder) { return {Kind::notARepository, std::move(folder)}; }
    static TarvikGitError refused(std::string reason) { return {Kind::refused, std::move(reason)}; }
    static TarvikGitError failed(std::string output) { return {Kind::failed, std::move(output)}; }

    Kind kind;
    std::string text;

    const char* what() const noexcept override;
    friend bool operator==(const TarvikGitError& a, const TarvikGitError& b)
    {
        return a.kind == b.kind && a.text == b.text;
    }

private:
    TarvikGitError(Kind kind, std::string text) : kind(kind), text(std::move(text)) {}
};

TARVIK_ENUM_NAMES(TarvikGitError::Kind, TARVIK_ENUMERATE_GIT_ERROR_KINDS)

// Git inside one project folder for an agent. Requests that would act on more than the agent
// named (staging the whole tree, committing nothing, branch names that are not plain) are
// refused before git runs. Every operation blocks on git (120-second time-out); call them from
// a worker thread. They throw TarvikGitError, or TarvikShellError when git cannot be started.
//
// Whatever runs git, the settings with which git would start another program (a file-system
// monitor, an external diff, an editor, a pager) are forced off: the folder may hold files a
// command without the person's consent wrote.
class TarvikGit {
public:
    static constexpr std::chrono::seconds timeout{120};
    // Runs one git command in a folder; by default a TarvikShell on this computer.
    using Runner = std::function<TarvikCommandResult(const TarvikCommand& command, const std::filesystem::path& in,
                                                     std::chrono::duration<double> timeout, std::stop_token stop)>;

    TarvikGit();
    explicit TarvikGit(Runner runner) : m_runner(std::move(runner)) {}

    // True when the folder directly holds an entry named ".git" (a folder or a file).
    static bool isRepository(const std::filesystem::path& folder);
    // The settings that make git start another program, each with the value that turns it off.
    static const std::vector<std::pair<std::string, std::string>>& programsOff();
    // The file of the folder's own git entry (or of the folder itself, when it has a bare
    // repository's form) that sends git elsewhere, if any: git on this computer is never run
    // there, since a command inside the boundary may have written it. That is a file sending git
    // to another repository's objects or configuration, a remote in `remotes/` or `branches/`
    // naming a repository of this computer outside `within`, or a link in the git folder to a
    // place outside it (git would write through it, or show what it read there). A ".git" file or
    // link may name a git folder inside `within` only.
    static std::optional<std::string> redirection(const std::filesystem::path& folder);
    static std::optional<std::string> redirection(const std::filesystem::path& folder,
                                                  const std::filesystem::path& within);
    // One entry of git's own state, as found on disk: another entry put at the same path (a link
    // replaced by one of a command's own) is another entry, even where it was given the number
    // the one it replaced had.
    struct StateEntry {
        std::filesystem::path path;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        // Where it leads, for a link.
        std::string target;

        friend bool operator==(const StateEntry&, const StateEntry&) = default;
    };
    // Everything at or beneath `folder` that git takes for a repository's own state: each entry
    // named ".git" (a folder, a file or a link), and each folder of a bare repository's form (a
    // HEAD beside objects and refs, or beside a commondir), which git obeys when run there or
    // pointed at it. Neither these nor links are entered. Nothing when a folder git could enter
    // could not be read through. Every entry is looked at, however many: a bound would be a
    // switch that whoever fills the folder could flip.
    static std::optional<std::vector<StateEntry>> gitStateIn(const std::filesystem::path& folder);
    // Why git is not run on this computer in a folder whose repositories a command inside the
    // boundary may have written.
    struct HostRefusal {
        enum class Reason {
            // git could not be started to read their settings.
            unstarted,
            // git could not read them all.
            unread,
            // `setting` of `repository` is neither known to be harmless nor turned off.
            unknownSetting,
        };
        Reason reason;
        std::filesystem::path repository;
        // As git lists it: section and name in lower case.
        std::string setting;

        friend bool operator==(const HostRefusal&, const HostRefusal&) = default;
    };
    using HostSettings = std::vector<std::pair<std::string, std::string>>;
    // For git on this computer in `folder`, whose repositories (`repositories`, from
    // gitStateIn) a command inside the boundary may have made or written: each setting of
    // theirs with which git would start a program, and hooks, and every such setting not named
    // after a driver, filter or alias whatever they say (the command run may make a repository of
    // its own, or unpack one, before it runs git there), paired first with the value that
    // turns it off and then with the person's own values from outside the folder, for git's
    // environment, which outranks every configuration file. Any other setting of theirs must be
    // one known to start nothing and to send git nowhere outside `folder`, or git is not run
    // there. git is run with `environment` to read them.
    static std::variant<HostSettings, HostRefusal> hostSettings(const std::vector<std::filesystem::path>& repositories,
                                                                const std::filesystem::path& folder,
                                                                const std::map<std::string, std::string>& environment);
    // "core.worktree" when git, run with `environment` in `repository`, would work on files
    // outside `within`: a repository made inside the boundary can name any folder as its work tree.
    // Nothing for a repository without a work tree.
    static std::optional<std::string> workTreeRedirection(const std::filesystem::path& repository,
                                                          const std::filesystem::path& within,
                                                          const std::map<std::string, std::string>& environment);

    TarvikGitStatus status(const std::filesystem::path& in, std::stop_token stop = {}) const;
    // At most `limit` lines (a negative limit counts as 0), with a note of how many were left out.
    std::string diff(const std::filesystem::path& in, const std::vector<std::string>& paths, bool staged,
                     std::int64_t limit, std::stop_token stop = {}) const;
    // Newest first; a negative limit counts as 0.
    std::vector<TarvikGitCommit> log(const std::filesystem::path& in, std::int64_t limit,
                                     std::stop_token stop = {}) const;
    void stage(const std::vector<std::string>& paths, const std::filesystem::path& in, std::stop_token stop = {}) const;
    // Returns the abbreviated hash of the new commit.
    std::string commit(std::string_view message, const std::filesystem::path& in, std::stop_token stop = {}) const;
    // Creates the branch from the current commit and switches to it.
    void branch(std::string_view name, const std::filesystem::path& in, std::stop_token stop = {}) const;

private:
    static void requireRepository(const std::filesystem::path& folder);
    std::string run(std::vector<std::string> arguments, const std::filesystem::path& in, std::stop_token stop) const;

    Runner m_runner;
};
