#pragma once

#include <filesystem>
#include <system_error>

// Where the application keeps things on this machine, after the XDG base-directory rules.
// With TARVIK_HOME=<dir> in the environment every folder here lies under <dir> instead
// (<dir> is the home folder then), so tests and diagnostics never touch the person's files.
// Finding a folder never creates it; writers create what they need with `createPrivately`.
namespace tarvik::folders {

// The person's home folder: TARVIK_HOME, else HOME, else the account's home from the password file.
std::filesystem::path home();

// Application Support: $XDG_DATA_HOME, default ~/.local/share.
std::filesystem::path applicationSupport();
// The application's own folder "Tarvik" inside Application Support.
std::filesystem::path appFolder();

// The log folder: $XDG_STATE_HOME/ViruviRedaro, default ~/.local/state/ViruviRedaro.
std::filesystem::path logs();

// User defaults, one JSON file per suite: $XDG_CONFIG_HOME/ViruviRedaro, default ~/.config/ViruviRedaro.
std::filesystem::path userDefaults();

// The temporary folder: $TMPDIR, default /tmp; <dir>/tmp under TARVIK_HOME.
std::filesystem::path temporary();

// The freedesktop.org home trash: Application Support/Trash.
std::filesystem::path trash();

// Creates every missing folder of `folder` readable by the person alone (0700), whatever the
// umask; folders that exist are left as they are. Reports a failure through `failure`.
void createPrivately(const std::filesystem::path& folder, std::error_code& failure);

} // namespace tarvik::folders
