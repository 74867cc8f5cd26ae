/*
 * Works out where the application's folders lie, reading the environment anew on each call.
 * TARVIK_HOME is asked first throughout and overrides the XDG variables, HOME and TMPDIR; the
 * named folders are then built on the base folders. Only createPrivately touches the disk to make
 * anything.
 */
#include "TarvikPlatform/Folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::folders {
namespace {

std::optional<std::filesystem::path> tarvikHome()
{
    const char* value = std::getenv("TARVIK_HOME");
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    // A relative value is taken from the current directory.
    std::filesystem::path folder = std::filesystem::absolute(value).lexically_normal();
    // Normalising keeps a trailing slash as an empty last name: "/a/b/" becomes "/a/b" here. The
    // root has no relative part and stays "/".
    return folder.filename().empty() && folder.has_relative_path() ? folder.parent_path() : folder;
}

// An XDG variable counts only when it holds an absolute path; relative ones are to be ignored.
std::optional<std::filesystem::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value != '/')
        return std::nullopt;
    return std::filesystem::path(value);
}

// The XDG folder named by `variable`, else `fallback` under the home folder.
std::filesystem::path baseFolder(const char* variable, const char* fallback)
{
    // The fallback is used even when the XDG variable is set: with TARVIK_HOME=/t the logs go
    // below /t/.local/state.
    if (auto moved = tarvikHome())
        return *moved / fallback;
    if (auto chosen = absoluteVariable(variable))
        return *chosen;
    return home() / fallback;
}

} // namespace

std::filesystem::path home()
{
    if (auto moved = tarvikHome())
        return *moved;
    if (auto chosen = absoluteVariable("HOME"))
        return *chosen;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry yields 0 with a null result, so both are checked. The folder's name
    // lies in the buffer and is copied into the path before the buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr)
        return std::filesystem::path(found->pw_dir);
    return std::filesystem::path("/");
}

std::filesystem::path applicationSupport()
{
    return baseFolder("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path appFolder()
{
    return applicationSupport() / "Tarvik";
}

std::filesystem::path logs()
{
    return baseFolder("XDG_STATE_HOME", ".local/state") / "ViruviRedaro";
}

std::filesystem::path userDefaults()
{
    return baseFolder("XDG_CONFIG_HOME", ".config") / "ViruviRedaro";
}

std::filesystem::path temporary()
{
    if (auto moved = tarvikHome())
        return *moved / "tmp";
    if (auto chosen = absoluteVariable("TMPDIR"))
        return *chosen;
    return std::filesystem::path("/tmp");
}

std::filesystem::path trash()
{
    return applicationSupport() / "Trash";
}

// Walks from the top down, for "/a/b" through "/", "/a" and "/a/b". It stops at the first failure
// and leaves the folders already made.
void createPrivately(const std::filesystem::path& folder, std::error_code& failure)
{
    failure.clear();
    std::filesystem::path made;
    for (const auto& part : folder) {
        made /= part;
        if (part.empty() || part == "/" || part == "." || part == "..")
            continue;
        // Trying first and accepting EEXIST avoids a gap between check and creation, in which
        // another process could make the folder.
        if (::mkdir(made.c_str(), 0700) == 0 || errno == EEXIST)
            continue;
        failure = std::error_code(errno, std::generic_category());
        return;
    }
}

} // namespace tarvik::folders
