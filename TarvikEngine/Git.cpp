#include "TarvikEngine/Git.hpp"

#include "TarvikEngine/GitOutput.hpp"
#include "TarvikEngine/Workspace.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

constexpr const char* stagingEverything =
    "staging everything would include work that is not this task's. Name the files.";

// Pathspecs that reach the whole tree: the root in any spelling, git's pathspec magic (":/",
// ":(top)", ":!x" all widen to the top), and bare wildcards.
bool namesWholeTree(const std::string& path, const fs::path& folder)
{
    if (path == "." || path == "-A" || path == "--all" || path.empty() || path.starts_with(':'))
        return true;
    const bool onlyWildcards = std::all_of(path.begin(), path.end(),
                                           [](char c) { return c == '*' || c == '?' || c == '/' || c == '.'; });
    if (onlyWildcards && path.find_first_of("*?") != std::string::npos)
        return true;
    const fs::path root = TarvikWorkspace::normalise(folder);
    return TarvikWorkspace::normalise(path.starts_with('/') ? fs::path(path) : folder / path) == root;
}

bool isPlainBranchName(std::string_view name)
{
    if (name.empty() || name.front() == '-')
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '/' || c == '-';
    });
}

} // namespace

const std::vector<std::pair<std::string, std::string>>& TarvikGit::programsOff()
{
    static const std::vector<std::pair<std::string, std::string>> settings{
        {"core.fsmonitor", "false"}, {"core.pager", "cat"}, {"core.editor", "false"}, {"sequence.editor", "false"}};
    return settings;
}

std::optional<std::string> TarvikGit::redirection(const fs::path& folder)
{
    std::error_code error;
    const fs::path git = folder / ".git";
    if (!fs::is_directory(fs::symlink_status(git, error)))
        return std::nullopt;
    for (const char* name : {"commondir", "objects/info/alternates"}) {
        if (fs::exists(fs::symlink_status(git / name, error)))
            return ".git/" + std::string(name);
    }
    return std::nullopt;
}

TarvikGit::TarvikGit()
    : m_runner(
          [shell = TarvikShell()](const TarvikCommand& command, const fs::path& in, std::chrono::duration<double> limit,
                                  std::stop_token stop) { return shell.run(command, in, limit, {}, std::move(stop)); })
{}

const char* TarvikGitError::what() const noexcept
{
    // The names are string literals, so the view's data is terminated.
    const std::string_view name = tarvik::rawName(kind);
    return name.empty() ? "TarvikGitError" : name.data();
}

bool TarvikGit::isRepository(const fs::path& folder)
{
    std::error_code error;
    return fs::exists(fs::symlink_status(folder / ".git", error));
}

void TarvikGit::requireRepository(const fs::path& folder)
{
    if (!isRepository(folder))
        throw TarvikGitError::notARepository(folder.string());
    if (const auto redirected = redirection(folder))
        throw TarvikGitError::refused(*redirected + " points git at another repository");
}

std::string TarvikGit::run(std::vector<std::string> arguments, const fs::path& in, std::stop_token stop) const
{
    std::string label = "git";
    for (std::size_t i = 0; i < std::min<std::size_t>(2, arguments.size()); ++i)
        label += " " + arguments[i];
    // Paths come back and go in as they are: no C quoting of names with blanks or non-ASCII
    // letters, and a pathspec is never a glob that could reach more files than were named.
    arguments.insert(arguments.begin(), {"-c", "core.quotePath=false", "--literal-pathspecs", "--no-pager"});
    for (const auto& [key, value] : programsOff())
        arguments.insert(arguments.begin(), {"-c", key + "=" + value});
    TarvikCommand command("git", std::move(arguments), std::move(label));
    TarvikCommandResult result = m_runner(command, in, timeout, std::move(stop));
    if (result.exitCode != 0 || result.timedOut)
        throw TarvikGitError::failed(result.output.empty() ? "git failed" : result.output);
    return std::move(result.output);
}

TarvikGitStatus TarvikGit::status(const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    return tarvik::git::readStatus(run({"status", "--porcelain=v1", "--branch", "-z"}, in, std::move(stop)));
}

std::string TarvikGit::diff(const fs::path& in, const std::vector<std::string>& paths, bool staged, std::int64_t limit,
                            std::stop_token stop) const
{
    requireRepository(in);
    std::vector<std::string> arguments{"diff", "--no-color", "--no-ext-diff", "--no-textconv"};
    if (staged)
        arguments.push_back("--staged");
    if (!paths.empty()) {
        arguments.push_back("--");
        arguments.insert(arguments.end(), paths.begin(), paths.end());
    }
    return tarvik::git::limitDiff(run(std::move(arguments), in, std::move(stop)), limit);
}

std::vector<TarvikGitCommit> TarvikGit::log(const fs::path& in, std::int64_t limit, std::stop_token stop) const
{
    requireRepository(in);
    return tarvik::git::readLog(run(
        {"log", "-z", "-n", std::to_string(std::max<std::int64_t>(limit, 0)), "--date=short", tarvik::git::logFormat},
        in, std::move(stop)));
}

void TarvikGit::stage(const std::vector<std::string>& paths, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    if (paths.empty())
        throw TarvikGitError::refused("nothing named to stage");
    for (const auto& path : paths) {
        if (namesWholeTree(path, in))
            throw TarvikGitError::refused(stagingEverything);
    }
    std::vector<std::string> arguments{"add", "--"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    run(std::move(arguments), in, std::move(stop));
}

std::string TarvikGit::commit(std::string_view message, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(message);
    if (trimmed.empty())
        throw TarvikGitError::refused("a commit needs a message");
    if (status(in, stop).staged.empty())
        throw TarvikGitError::refused("nothing is staged");
    run({"commit", "-m", trimmed}, in, stop);
    return tarvik::text::trimmingWhitespaceAndNewlines(run({"rev-parse", "--short", "HEAD"}, in, std::move(stop)));
}

void TarvikGit::branch(std::string_view name, const fs::path& in, std::stop_token stop) const
{
    requireRepository(in);
    const std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(name);
    if (!isPlainBranchName(trimmed))
        throw TarvikGitError::refused("that is not a usable branch name");
    run({"checkout", "-b", trimmed}, in, std::move(stop));
}
