#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

struct AtomicWriteOptions {
    // Name of the temporary file in the target's folder; empty picks a fresh hidden name.
    std::string temporaryName{};
    // Permissions of the new file. Applied from creation on, so contents meant for the owner
    // alone are never readable by others, not even briefly. The person's own documents are the
    // common case and stay private; a file written into a shared place (a project folder, an
    // export) asks for 0666 and gets what the umask allows.
    std::filesystem::perms permissions = std::filesystem::perms(0600);
    // With the umask the permissions are an upper bound, as for any new file; without it they are
    // given exactly, as when an edited file keeps the mode it had.
    bool applyUmask = true;
    // Without it an existing file at the path is never replaced: the write fails with EEXIST.
    bool replaceExisting = true;
};

// The one way files are saved: writes `contents` to a temporary file in the same folder, flushes
// it to the disk and renames it over `path`, so a reader sees the old file or the new one, never
// a part. The folder must exist. On failure the old file is untouched, the temporary is removed
// and a FileError naming `path` is thrown. Temporary files that an interrupted save of the same
// file left behind are removed on the way.
void writeAtomically(const std::filesystem::path& path, std::string_view contents,
                     const AtomicWriteOptions& options = {});

// The same inside the folder `folderFd` refers to (opened for reading), for the file `name` in
// it; `shownPath` names the file in errors. The folder is never looked up by name again.
void writeAtomicallyAt(int folderFd, const std::string& name, std::string_view contents,
                       const AtomicWriteOptions& options, const std::filesystem::path& shownPath);

// The whole contents of a file; nullopt when nothing is at `path`. Throws FileError for anything
// else that keeps the file from being read (a folder, no permission, an input error).
std::optional<std::string> readFileIfPresent(const std::filesystem::path& path);
// The same for outside input: a file of more than `limit` bytes is refused with a FileError
// before it is read, and one that grows past the limit while it is read is refused too.
std::optional<std::string> readFileIfPresent(const std::filesystem::path& path, std::size_t limit);
// The contents of a regular file of at most `limit` bytes, for files found in a folder the person
// chose. Anything else gives none without waiting on it: a link (the path itself, never what it
// points to), a FIFO, a device, a folder, a file that does not read, or one past the limit.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit);

} // namespace tarvik
