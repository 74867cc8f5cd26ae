/*
 * Saves files by replacing them whole and reads them back under an optional size limit. A save by
 * path opens the folder and passes its descriptor on; from there, clearing leftovers, creating the
 * temporary, syncing and renaming all go through that descriptor, so a folder renamed meanwhile
 * does not divert the write. Temporary names carry the writer's process id, which a later save of
 * the same file uses to find the leftovers of processes that have ended. Of the readers, one
 * throws for whatever it cannot read except an absent file, while the other answers every refusal
 * with nullopt.
 */
#include "TarvikPlatform/AtomicFile.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <limits>
#include <random>

namespace tarvik {
namespace {

constexpr int temporaryNameAttempts = 100;
// Sixteen digits of four bits use up one 64-bit draw. temporaryWriter requires exactly this count,
// so the two must change together.
constexpr std::size_t randomDigits = 16;

// Call it before anything else can change errno.
std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// ".<name>.<process id>-<random hex>.tmp". The process id keeps a child forked without exec
// (which inherits the generator's state) from drawing its parent's names, and tells a
// temporary whose writer has gone from one that is still being written.
std::string temporaryPrefix(const std::string& name)
{
    return "." + name + ".";
}

std::string freshTemporaryName(const std::string& name)
{
    static constexpr char digits[] = "0123456789abcdef";
    // One generator per thread, so concurrent saves need no lock.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t bits = generator();
    std::string temporary = temporaryPrefix(name) + std::to_string(::getpid()) + '-';
    for (std::size_t digit = 0; digit < randomDigits; ++digit, bits >>= 4)
        temporary += digits[bits & 0xF];
    temporary += ".tmp";
    return temporary;
}

// The writer's process id when `entry` is a temporary of `name`, as freshTemporaryName makes them.
std::optional<pid_t> temporaryWriter(std::string_view entry, const std::string& name)
{
    // For the name "a.json", the entry ".a.json.4242-0123456789abcdef.tmp" leaves
    // "4242-0123456789abcdef" once both ends are cut, and the result is 4242.
    const std::string prefix = temporaryPrefix(name);
    if (!entry.starts_with(prefix) || !entry.ends_with(".tmp"))
        return std::nullopt;
    entry.remove_prefix(prefix.size());
    entry.remove_suffix(4);
    const auto dash = entry.find('-');
    if (dash == std::string_view::npos || entry.size() - dash - 1 != randomDigits)
        return std::nullopt;
    pid_t writer = 0;
    auto [end, error] = std::from_chars(entry.data(), entry.data() + dash, writer);
    // The number must fill everything before the dash, so "42x-" is refused. Zero and negative
    // values must not get through, because kill would take them as process groups.
    if (error != std::errc() || end != entry.data() + dash || writer <= 0)
        return std::nullopt;
    for (char digit : entry.substr(dash + 1)) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f')))
            return std::nullopt;
    }
    return writer;
}

// Removes the temporaries of `name` whose writing process no longer exists: a save that was
// interrupted would otherwise leave its temporary behind for good.
void removeStaleTemporaries(int folderFd, const std::string& name)
{
    // Opening "." again gives the listing its own descriptor and read position; closedir would
    // otherwise close the caller's folder.
    UniqueFd listing(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* folder = listing ? ::fdopendir(listing.get()) : nullptr;
    if (folder == nullptr)
        return;
    // From here on the listing owns the descriptor and closes it.
    const int listingFd = listing.release();
    while (const dirent* entry = ::readdir(folder)) {
        auto writer = temporaryWriter(entry->d_name, name);
        // Signal 0 only tests whether the process exists. EPERM means that it does, under another
        // user, so only ESRCH lets the temporary be removed.
        if (writer && ::kill(*writer, 0) != 0 && errno == ESRCH)
            ::unlinkat(listingFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

void writeAll(int fd, std::string_view contents, const std::filesystem::path& target)
{
    // write may take only part of the data, so each round drops what was taken and goes on with
    // the rest.
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write", target, lastError());
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

void writeAtomicallyAt(int folderFd, const std::string& name, std::string_view contents,
                       const AtomicWriteOptions& options, const std::filesystem::path& shownPath)
{
    // The name must stay a single entry of the folder; a slash would let the write land elsewhere.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        throw FileError("write", shownPath, "the path names no file");
    const bool chosenName = !options.temporaryName.empty();
    const std::string& given = options.temporaryName;
    if (chosenName && (given.find('/') != std::string::npos || given == "." || given == ".."))
        throw FileError("write", shownPath, "the temporary name “" + given + "” is not a plain file name");
    // Runs only for generated names, since a chosen one need not carry a process id.
    if (!chosenName)
        removeStaleTemporaries(folderFd, name);

    const auto mode = static_cast<mode_t>(options.permissions & std::filesystem::perms::mask);
    std::string temporary;
    UniqueFd file;
    for (int attempt = 0; attempt < temporaryNameAttempts && !file; ++attempt) {
        temporary = chosenName ? given : freshTemporaryName(name);
        file = UniqueFd(
            ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        // O_EXCL refuses a name already in use. Only a generated name is worth another try, and
        // only for that reason; a chosen name would collide again.
        if (!file && (chosenName || errno != EEXIST))
            break;
    }
    if (!file)
        throw FileError("write", shownPath, lastError());
    try {
        // openat has already applied the umask: 0666 under umask 022 creates 0644, and fchmod
        // brings it back to 0666.
        if (!options.applyUmask && ::fchmod(file.get(), mode) != 0)
            throw FileError("write", shownPath, lastError());
        writeAll(file.get(), contents, shownPath);
        // The contents must reach the disk before the rename, or a crash could leave the final
        // name on an incomplete file. Closing is checked too, as it can report a late write error.
        if (::fsync(file.get()) != 0 || !file.close())
            throw FileError("write", shownPath, lastError());
        // RENAME_NOREPLACE makes the check and the rename one step, so a file that appears in
        // between is not overwritten.
        const unsigned flags = options.replaceExisting ? 0 : RENAME_NOREPLACE;
        if (::renameat2(folderFd, temporary.c_str(), folderFd, name.c_str(), flags) != 0)
            throw FileError("write", shownPath, lastError());
    } catch (...) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        // The exception already holds its error code, so a failing unlinkat cannot disguise the
        // cause.
        throw;
    }
    // Makes the rename itself durable; a folder that cannot be synced costs durability, not data.
    ::fsync(folderFd);
}

void writeAtomically(const std::filesystem::path& path, std::string_view contents, const AtomicWriteOptions& options)
{
    // A path ending in a slash, such as "notes/", has an empty file name.
    if (path.filename().empty())
        throw FileError("write", path, "the path names no file");
    // A bare "notes.txt" has no parent path and is saved in the current folder.
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd)
        throw FileError("write", path, lastError());
    writeAtomicallyAt(folderFd.get(), path.filename().native(), contents, options, path);
}

std::optional<std::string> readFileIfPresent(const std::filesystem::path& path)
{
    return readFileIfPresent(path, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> readFileIfPresent(const std::filesystem::path& path, std::size_t limit)
{
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        // ENOENT also covers a missing folder on the way and a link that points nowhere.
        if (errno == ENOENT)
            return std::nullopt;
        throw FileError("read", path, lastError());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw FileError("read", path, lastError());
    if (S_ISDIR(info.st_mode))
        throw FileError("read", path, std::make_error_code(std::errc::is_a_directory));
    const auto tooLarge = [&] {
        return FileError("read", path, "the file is larger than " + std::to_string(limit) + " bytes");
    };
    // Only a regular file's size is relied on here; other kinds are held to the limit by the count
    // in the loop below.
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit)
        throw tooLarge();
    if (limit == std::numeric_limits<std::size_t>::max()) {
        try {
            return readToEnd(file.get());
        } catch (const std::system_error& failure) {
            throw FileError("read", path, failure.code());
        }
    }
    // Nothing past the limit is held, whatever the file turns out to be.
    std::string contents;
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read", path, lastError());
        }
        if (got == 0)
            return contents;
        // Checked before appending: with a limit of 100000, a chunk of 65536 is kept and a
        // following one of 40000 is refused, as 105536 exceeds it.
        if (contents.size() + static_cast<std::size_t>(got) > limit)
            throw tooLarge();
        contents.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > limit)
        return std::nullopt;
    // Straight into the result, with one byte past the announced size to show the end in one read
    // for a file that keeps its size; one that grows meanwhile is still held to the limit.
    const auto announced = static_cast<std::size_t>(info.st_size);
    // One byte beyond the limit is enough to prove a file too large. The largest size_t is left
    // alone, because adding one would wrap to zero.
    const std::size_t most = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    // For a 10-byte file the buffer has 11 bytes; a read that returns 10 leaves one free, which
    // ends the loop without a second read.
    std::string contents(announced + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == contents.size()) {
            if (filled >= most)
                return std::nullopt;
            // A full buffer means the file grew after fstat, so it gains up to 65536 bytes but
            // never passes `most`.
            contents.resize(std::min(most, filled + 65536));
        }
        const ssize_t got = ::read(file.get(), contents.data() + filled, contents.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        filled += static_cast<std::size_t>(got);
        // A short read below the announced size goes round again; only a read of zero ends the
        // loop early, when the file has shrunk.
        if (got == 0 || (filled >= announced && filled < contents.size()))
            break;
    }
    if (filled > limit)
        return std::nullopt;
    contents.resize(filled);
    return contents;
}

} // namespace tarvik
