#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

struct AtomicWriteOptions {
    // Name of the temporary file in the target's folder; empty picks a fresh hidden name.
    std::string temporaryName{};
    // Permissions of the new file (the process umask still applies). Applied from creation on,
    // so contents meant for the owner alone are never readable by others, not even briefly.
    std::filesystem::perms permissions = std::filesystem::perms(0666);
};

// The one way files are saved: writes `contents` to a temporary file in the same folder, flushes
// it to the disk and renames it over `path`, so a reader sees the old file or the new one, never
// a part. The folder must exist. On failure the old file is untouched, the temporary is removed
// and a FileError naming `path` is thrown.
void writeAtomically(const std::filesystem::path& path, std::string_view contents,
                     const AtomicWriteOptions& options = {});

// The whole contents of a file; nullopt when nothing is at `path`. Throws FileError for anything
// else that keeps the file from being read (a folder, no permission, an input error).
std::optional<std::string> readFileIfPresent(const std::filesystem::path& path);

} // namespace tarvik
