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

// Where the person keeps keys and passwords, under their home folder; none of it is inside the boundary.
constexpr std::array<std::string_view, 5> hereCredentialFolders{".ssh", ".gnupg", ".aws", ".config/gcloud",
                                                                ".local/share/keyrings"};

constexpr std::string_view hereStoppedSentence =
    "Stopped after 300 seconds. The command was still running — it may have been waiting for something to be "
    "typed, which cannot happen here.";

constexpr std::string_view hereCutSentence =
    "The output was cut: the command left something running in the background, which was stopped when the command "
    "ended.";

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
