/*
 * Finds a program on a fixed search path, runs it in a given folder and gathers its output into
 * one result. `run` checks the folder, resolves the program and bounds the time-out, then hands
 * everything to the platform's process runner. Output pieces pass through a decoder to both the
 * result and the caller's handler, and process failures are translated into `TarvikShellError`.
 */
#include "TarvikEngine/Shell.hpp"

#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Longer than any run can last; keeps the deadline arithmetic far from overflow.
constexpr double longestTimeout = 1e9;

std::optional<fs::path> executableAt(const fs::path& candidate)
{
    return tarvik::Process::locate(candidate.string(), TarvikShell::searchPath, "/");
}

} // namespace

// Gives only the name of the kind; the program, folder or description concerned is in `text`.
const char* TarvikShellError::what() const noexcept
{
    // The names are string literals, so the view's data is terminated.
    const std::string_view name = tarvik::rawName(kind);
    return name.empty() ? "TarvikShellError" : name.data();
}

// An absolute path is tried as it stands and nowhere else. Other names are tried in each search
// folder in order, so the first hit wins: a tool in both /usr/bin and /opt/homebrew/bin resolves
// to the former.
fs::path TarvikShell::resolve(std::string_view executable)
{
    if (executable.starts_with('/')) {
        if (auto found = executableAt(fs::path(executable)))
            return *found;
        throw TarvikShellError::executableNotFound(std::string(executable));
    }
    // An empty name would join to the folder itself, and a NUL would cut the path short in system
    // calls.
    if (!executable.empty() && executable.find('\0') == std::string_view::npos) {
        std::string_view folders = searchPath;
        while (!folders.empty()) {
            auto colon = folders.find(':');
            std::string_view folder = folders.substr(0, colon);
            folders = colon == std::string_view::npos ? std::string_view{} : folders.substr(colon + 1);
            if (folder.empty())
                continue;
            if (auto found = executableAt(fs::path(folder) / executable))
                return *found;
        }
    }
    throw TarvikShellError::executableNotFound(std::string(executable));
}

TarvikCommandResult TarvikShell::run(const TarvikCommand& command, const fs::path& in,
                                     std::chrono::duration<double> timeout, const OutputHandler& onOutput,
                                     std::stop_token stop) const
{
    std::error_code error;
    // Checked before the program is looked up, so when both are wrong the folder is the one
    // reported.
    if (!fs::is_directory(in, error))
        throw TarvikShellError::notADirectory(in.string());
    const fs::path program = resolve(command.executable());

    double seconds = timeout.count();
    // Written as a negation so that NaN, which fails every comparison, also becomes zero.
    if (!(seconds > 0))
        seconds = 0;
    seconds = std::min(seconds, longestTimeout);

    tarvik::Process::Options options;
    // The resolved path comes first, in the place of argv[0]; the command's own arguments follow.
    options.arguments.push_back(program.string());
    options.arguments.insert(options.arguments.end(), command.arguments().begin(), command.arguments().end());
    options.environment = {
        {"PATH", std::string(searchPath)},
        {"HOME", tarvik::folders::home().string()},
        {"LANG", "en_US.UTF-8"},
    };
    options.workingDirectory = in;
    options.timeout = std::chrono::duration<double>(seconds);
    options.grace = terminationGrace;

    // Each piece is decoded on its own, so a character cut between two pieces becomes
    // replacement characters rather than holding the output back.
    std::string output;
    options.onOutput = [&](std::string_view chunk) {
        std::string text = tarvik::text::replacingInvalidUtf8(chunk);
        output += text;
        if (onOutput)
            onOutput(text);
    };

    tarvik::Process::Result result;
    try {
        result = tarvik::Process::run(options, stop);
    } catch (const tarvik::Process::Error& failure) {
        switch (failure.kind) {
        case tarvik::Process::Error::Kind::programNotFound:
            throw TarvikShellError::executableNotFound(command.executable());
        case tarvik::Process::Error::Kind::notADirectory: throw TarvikShellError::notADirectory(in.string());
        case tarvik::Process::Error::Kind::launchFailed:
        case tarvik::Process::Error::Kind::cancelled: throw TarvikShellError::launchFailed(failure.what());
        }
        // Reached only for a kind the switch does not name; the original exception passes on
        // unchanged.
        throw;
    }

    // A program ended by SIGKILL reports 9 here, so a run ended by a signal does not count as
    // succeeded.
    TarvikCommandResult outcome{command, result.exitedNormally() ? result.exitCode : result.signal, std::move(output),
                                result.duration, result.timedOut};
    return outcome;
}
