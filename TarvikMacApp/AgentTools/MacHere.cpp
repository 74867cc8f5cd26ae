#include "TarvikMacApp/AgentTools/MacHere.hpp"

#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"

#include <array>
#include <cstdlib>
#include <map>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
namespace text = tarvik::text;

namespace {

constexpr std::array<std::string_view, 9> hereOffLimitsTexts{".ssh",     "id_rsa",         "id_ed25519",
                                                             "keychain", "login.keychain", ".aws/credentials",
                                                             ".gnupg",   ".netrc",         ".env.production"};
constexpr std::array<std::string_view, 12> hereAdministratorWords{
    "sudo", "su", "doas", "csrutil", "spctl", "launchctl", "diskutil", "mkfs", "fdisk", "nvram", "systemsetup", "dscl"};
constexpr std::array<std::string_view, 6> hereDeletingWords{"rm", "rmdir", "shred", "trash", "unlink", "srm"};
constexpr std::array<std::string_view, 9> hereSystemPaths{
    "/usr/", "/bin/", "/opt/", "/System/", "/Library/", "/private/tmp/", "/tmp/", "/dev/null", "/Applications/"};

// Where the person keeps keys and passwords, under their home folder; none of it is inside the boundary.
constexpr std::array<std::string_view, 5> hereCredentialFolders{".ssh", ".gnupg", ".aws", ".config/gcloud",
                                                                ".local/share/keyrings"};

constexpr std::string_view hereStoppedSentence =
    "Stopped after 300 seconds. The command was still running — it may have been waiting for something to be "
    "typed, which cannot happen here.";

constexpr std::string_view hereCutSentence =
    "The output was cut: the command left something running in the background, which was stopped when the command "
    "ended.";

template <std::size_t count>
std::optional<std::string> hereFirstWordIn(const std::vector<std::string>& words,
                                           const std::array<std::string_view, count>& list)
{
    for (const auto& word : words) {
        for (auto entry : list) {
            if (word == entry)
                return word;
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> hereEnvironment()
{
    std::map<std::string, std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view variable(*entry);
        const auto equals = variable.find('=');
        if (equals != std::string_view::npos && equals > 0)
            environment.emplace(variable.substr(0, equals), variable.substr(equals + 1));
    }
    return environment;
}

fs::path herePersonHome()
{
    const char* home = std::getenv("HOME");
    return home && *home ? fs::path(home) : tarvik::folders::home();
}

// The cache mounted at ~/.cache inside the boundary: this application's own, never the person's.
fs::path hereSandboxCache()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const fs::path root = cache && fs::path(cache).is_absolute() ? fs::path(cache) : tarvik::folders::home() / ".cache";
    return root / "ViruviRedaro" / "commands";
}

std::optional<fs::path> hereBubblewrap()
{
    const char* path = std::getenv("PATH");
    return tarvik::Process::locate("bwrap", path ? path : "/usr/bin:/bin", {});
}

// A user inside the boundary that is not root, even when the application runs as root.
std::array<std::string, 2> hereSandboxIdentity()
{
    const uid_t user = ::getuid();
    const gid_t group = ::getgid();
    return {std::to_string(user == 0 ? 65534 : user), std::to_string(user == 0 ? 65534 : group)};
}

std::vector<std::string> hereIsolation()
{
    const auto [user, group] = hereSandboxIdentity();
    return {"--unshare-user", "--uid",      user,      "--gid",         group,
            "--unshare-pid",  "--cap-drop", "ALL",     "--new-session", "--die-with-parent",
            "--ro-bind",      "/",          "/",       "--dev",         "/dev",
            "--proc",         "/proc",      "--tmpfs", "/tmp"};
}

} // namespace

std::optional<fs::path> TarvikMacHere::folder()
{
    const auto stored = tarvik::UserDefaults::standard()->string(folderKey);
    if (!stored || stored->empty())
        return std::nullopt;
    std::error_code error;
    if (!fs::is_directory(*stored, error))
        return std::nullopt;
    return fs::path(*stored);
}

void TarvikMacHere::setFolder(const std::optional<fs::path>& folder)
{
    if (folder)
        tarvik::UserDefaults::standard()->setString(folderKey, folder->string());
    else
        tarvik::UserDefaults::standard()->remove(folderKey);
}

std::vector<std::string> TarvikMacHere::words(std::string_view command)
{
    std::string separated(command);
    for (std::string_view separator : {"&&", "||", ";", "|"}) {
        for (auto at = separated.find(separator); at != std::string::npos; at = separated.find(separator, at + 1))
            separated.replace(at, separator.size(), "\n");
    }
    std::vector<std::string> words;
    std::string_view rest = separated;
    while (!rest.empty()) {
        const auto feed = rest.find('\n');
        const std::string_view piece = rest.substr(0, feed);
        rest = feed == std::string_view::npos ? std::string_view() : rest.substr(feed + 1);
        const auto start = piece.find_first_not_of(' ');
        if (start == std::string_view::npos)
            continue;
        std::string_view word = piece.substr(start, piece.find(' ', start) - start);
        const auto first = word.find_first_not_of("\"'()");
        word = first == std::string_view::npos ? std::string_view() : word.substr(first);
        word = word.substr(0, word.find_last_not_of("\"'()") + 1);
        words.emplace_back(word);
    }
    return words;
}

bool TarvikMacHere::leavesFolder(std::string_view command)
{
    if (command.find("~/") != std::string_view::npos || command.find("..") != std::string_view::npos)
        return true;
    for (auto piece : tarvik::text::splitDroppingEmpty(command, ' ')) {
        if (!piece.starts_with('/'))
            continue;
        const bool system = std::any_of(hereSystemPaths.begin(), hereSystemPaths.end(),
                                        [&](auto path) { return piece.starts_with(path); });
        if (!system)
            return true;
    }
    return false;
}

TarvikMacHere::Verdict TarvikMacHere::verdict(std::string_view command)
{
    const std::string lower = text::lowercased(command);
    for (auto offLimits : hereOffLimitsTexts) {
        if (lower.find(offLimits) != std::string::npos)
            return Verdict::refused("That command reaches for " + std::string(offLimits) +
                                    ", and keys and passwords are off limits on this Mac whatever else is allowed.");
    }
    const auto commandWords = words(command);
    if (auto word = hereFirstWordIn(commandWords, hereAdministratorWords))
        return Verdict::ask(*word + " asks for administrator rights over the whole machine, not just this folder.");
    if (hereFirstWordIn(commandWords, hereDeletingWords))
        return Verdict::ask("That command deletes files.");
    if (lower.find("git push") != std::string::npos && lower.find("--force") != std::string::npos)
        return Verdict::ask("A force push overwrites what is on the remote.");
    if (lower.find("git reset --hard") != std::string::npos || lower.find("git clean") != std::string::npos)
        return Verdict::ask("That command throws away uncommitted work.");
    if (leavesFolder(command))
        return Verdict::ask("That command reaches outside the folder you chose.");
    return Verdict::allowed();
}

bool TarvikMacHere::boundaryAvailable()
{
    static const bool available = [] {
        const auto bubblewrap = hereBubblewrap();
        if (!bubblewrap)
            return false;
        tarvik::Process::Options options;
        options.arguments = {bubblewrap->string()};
        const auto isolation = hereIsolation();
        options.arguments.insert(options.arguments.end(), isolation.begin(), isolation.end());
        options.arguments.insert(options.arguments.end(), {"--", "/bin/sh", "-c", "exit 0"});
        options.timeout = std::chrono::seconds(30);
        try {
            const auto result = tarvik::Process::run(options);
            return result.exitedNormally() && result.exitCode == 0;
        } catch (const tarvik::Process::Error&) {
            return false;
        }
    }();
    return available;
}

TarvikMacHere::Verdict TarvikMacHere::decision(std::string_view command, bool boundaryInPlace)
{
    Verdict judged = verdict(command);
    if (judged.kind() == Verdict::Kind::allowed && !boundaryInPlace)
        return Verdict::ask("No boundary is in place on this computer, so every command asks first.");
    return judged;
}

std::string TarvikMacHere::consentText(const TarvikMacPermission& permission)
{
    return permission.reason + "\n\nIf you allow it, this runs with your full rights, as you:\n\n" + permission.command;
}

std::vector<std::string> TarvikMacHere::shellArguments(const std::string& command)
{
    const char* shell = std::getenv("SHELL");
    return {shell ? std::string(shell) : std::string("/bin/zsh"), "-l", "-c", command};
}

std::vector<std::string> TarvikMacHere::sandboxArguments(const fs::path& bubblewrap, const fs::path& chosenFolder,
                                                         const std::vector<std::string>& shell)
{
    const fs::path folder = fs::absolute(chosenFolder);
    std::vector<std::string> arguments{bubblewrap.string()};
    const auto isolation = hereIsolation();
    arguments.insert(arguments.end(), isolation.begin(), isolation.end());
    const fs::path home = herePersonHome();
    arguments.insert(arguments.end(), {"--bind", folder.string(), folder.string(), "--bind",
                                       hereSandboxCache().string(), (home / ".cache").string()});
    // Hidden last, so that neither the folder nor the cache can bring them back in.
    std::vector<fs::path> hidden;
    for (auto credentials : hereCredentialFolders)
        hidden.push_back(home / credentials);
    hidden.push_back(tarvik::folders::appFolder());
    for (const auto& path : hidden) {
        std::error_code error;
        if (fs::is_directory(path, error))
            arguments.insert(arguments.end(), {"--tmpfs", path.string()});
    }
    arguments.insert(arguments.end(), {"--chdir", folder.string(), "--"});
    arguments.insert(arguments.end(), shell.begin(), shell.end());
    return arguments;
}

TarvikComputerRun TarvikMacHere::run(const std::string& command, const fs::path& folder, Boundary boundary,
                                     std::stop_token stop, std::chrono::duration<double> timeLimit)
{
    tarvik::Process::Options options;
    options.arguments = shellArguments(command);
    options.environment = hereEnvironment();
    options.workingDirectory = folder;
    options.timeout = timeLimit;
    options.grace = std::chrono::seconds(5);
    options.separateErrorOutput = true;
    tarvik::Process::Result result;
    try {
        if (boundary == Boundary::sandboxed) {
            const auto bubblewrap = hereBubblewrap();
            if (!bubblewrap)
                return {"", "The boundary for commands (bubblewrap) is not installed.", -1};
            // Mount points inside a read-only home must already exist.
            fs::create_directories(hereSandboxCache());
            fs::create_directories(herePersonHome() / ".cache");
            options.arguments = sandboxArguments(*bubblewrap, folder, options.arguments);
        }
        result = tarvik::Process::run(options, std::move(stop));
    } catch (const std::exception& failure) {
        return {"", failure.what(), -1};
    }
    TarvikComputerRun run{text::replacingInvalidUtf8(result.output), text::replacingInvalidUtf8(result.errorOutput),
                          result.exitedNormally() ? result.exitCode : result.signal};
    if (result.timedOut) {
        run.exitCode = -1;
        run.standardError += "\n" + std::string(hereStoppedSentence);
    } else if (result.cancelled) {
        run.exitCode = -1;
    } else if (result.endedLeftovers && boundary == Boundary::fullRights) {
        // Waiting for a background process to let go of the output could hold the reply forever.
        // Inside the boundary the first process is bubblewrap, whose own helpers may outlive it
        // for a moment, so there the flag says nothing about the command; what the command left
        // running there ends with its process namespace all the same.
        run.standardError += "\n" + std::string(hereCutSentence);
    }
    return run;
}
