/*
 * Moves a file or folder into the home trash and writes the record needed to restore it.
 * moveToTrash turns a path into an open parent folder and an entry name, and moveToTrashAt does
 * the work through that descriptor. It first claims a free name by creating the info file, then
 * renames the item into place, or copies and removes it when the trash is on another file system.
 * The info file has to come first, since its exclusive creation is what keeps two movers from
 * choosing the same name.
 */
#include "TarvikPlatform/Trash.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"

#include "TarvikPlatform/UniqueFd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace tarvik {
namespace {

constexpr const char* kOperation = "move to the Trash";

// The original path as the trash info file stores it: bytes outside the URI unreserved set
// (and "/") percent-encoded.
std::string encodedPath(const std::string& path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char raw : path) {
        // As a signed char, a byte above 0x7F would be negative and index outside the table below.
        // The byte 0xC3 becomes "%C3", and a space "%20".
        auto c = static_cast<unsigned char>(raw);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::string_view("/-_.!~*'()").find(raw) != std::string_view::npos;
        if (plain) {
            encoded.push_back(raw);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[c >> 4]);
            encoded.push_back(hex[c & 0xF]);
        }
    }
    return encoded;
}

std::string localTimestamp()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

// "report.txt", "report 2.txt", "report 3.txt", …; folders and dot-files take the number at the end.
std::string candidateName(const std::filesystem::path& name, bool isFolder, int attempt)
{
    if (attempt == 1)
        return name.string();
    // A file's number goes before its last extension, so "archive.tar.gz" becomes "archive.tar
    // 2.gz". A folder "v1.2" becomes "v1.2 2", because the dot in a folder name starts no
    // extension.
    bool numberAtEnd = isFolder || name.extension().empty() || name.stem().empty();
    std::string candidate = numberAtEnd ? name.native() : name.stem().native();
    candidate += ' ';
    candidate += std::to_string(attempt);
    if (!numberAtEnd)
        candidate += name.extension().native();
    return candidate;
}

void makeFolder(const std::filesystem::path& folder, const std::filesystem::path& item)
{
    std::error_code failure;
    folders::createPrivately(folder, failure);
    if (failure)
        throw FileError(kOperation, item, failure);
}

// Loops because write may take only part of the text or be interrupted by a signal before taking
// any of it.
void writeInfo(int fd, const std::string& info, const std::filesystem::path& item)
{
    std::string_view rest = info;
    while (!rest.empty()) {
        ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Moves an item to a place on another file system: copy everything, then remove the original.
// The item is reached through the folder's descriptor, so a folder swapped on the way changes
// nothing.
void copyThenRemove(int folderFd, const std::string& name, const std::filesystem::path& destination,
                    const std::filesystem::path& item)
{
    const std::filesystem::path source = std::filesystem::path("/proc/self/fd") / std::to_string(folderFd) / name;
    std::error_code failure;
    // Symbolic links are copied as links, so nothing outside the item is pulled into the trash.
    std::filesystem::copy(source, destination,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          failure);
    if (failure) {
        std::error_code ignored;
        // Takes away a partial copy, so that the caller finds no destination and drops the info
        // file as well. Its own error is ignored in favour of the one that stopped the copy.
        std::filesystem::remove_all(destination, ignored);
        throw FileError(kOperation, item, failure);
    }
    // Once the copy is complete the trash holds everything, so a failed removal loses nothing.
    std::filesystem::remove_all(source, failure);
    if (failure)
        throw FileError(kOperation, item, failure);
}

} // namespace

std::filesystem::path moveToTrash(const std::filesystem::path& item)
{
    std::error_code failure;
    // Normalising works on the text alone and follows no symbolic link, so a link given as the
    // item stays the thing that is moved.
    std::filesystem::path original = std::filesystem::absolute(item, failure).lexically_normal();
    // A trailing slash leaves an empty file name: "/home/docs/" is cut back to "/home/docs", whose
    // last part is the entry to move.
    if (!failure && original.filename().empty())
        original = original.parent_path();
    if (failure)
        throw FileError(kOperation, item, failure);
    if (original == original.root_path())
        throw FileError(kOperation, item, "the root folder cannot be moved");
    // O_PATH gives a handle for looking up entries without needing read permission on the folder.
    UniqueFd folder(::open(original.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
    return moveToTrashAt(folder.get(), original.filename().native(), original);
}

std::filesystem::path moveToTrashAt(int folderFd, const std::string& name, const std::filesystem::path& original)
{
    const std::filesystem::path& item = original;
    struct stat status {};
    // Runs before any trash folder is made, so a missing item fails without side effects. The link
    // itself is examined, which makes a link to a folder count as a file when it is numbered.
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));

    std::filesystem::path trash = folders::trash();
    makeFolder(trash, item);
    makeFolder(trash / "files", item);
    makeFolder(trash / "info", item);

    const bool isFolder = S_ISDIR(status.st_mode);
    std::string info = "[Trash Info]\nPath=" + encodedPath(original.string()) + "\nDeletionDate=" + localTimestamp() +
                       "\n";
    std::error_code failure;
    // Each round tries one name and leaves by returning or throwing; only a taken name leads to
    // the next number.
    for (int attempt = 1;; ++attempt) {
        std::string candidate = candidateName(name, isFolder, attempt);
        std::filesystem::path infoFile = trash / "info" / (candidate + ".trashinfo");
        std::filesystem::path destination = trash / "files" / candidate;
        // Claiming the info file with O_EXCL is what reserves the name among concurrent trashers.
        UniqueFd infoFd(::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!infoFd && errno == EEXIST)
            continue;
        if (!infoFd)
            throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
        try {
            writeInfo(infoFd.get(), info, item);
            infoFd.reset();
            // A rename would silently replace an existing file, so the destination is checked even
            // though the name is claimed. The link status is used so that a dangling link counts
            // as present too.
            if (std::filesystem::exists(std::filesystem::symlink_status(destination, failure))) {
                ::unlink(infoFile.c_str()); // a leftover without its info file; leave it be
                continue;
            }
            if (::renameat(folderFd, name.c_str(), AT_FDCWD, destination.c_str()) != 0) {
                // EXDEV means that the two places are on different file systems, the one failure
                // that copying can get round.
                if (errno != EXDEV)
                    throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
                copyThenRemove(folderFd, name, destination, item);
            }
        } catch (...) {
            // The info file goes only when nothing stands at the destination. If the copy
            // succeeded but the original could not be removed, the trashed copy keeps its record.
            if (!std::filesystem::exists(std::filesystem::symlink_status(destination, failure)))
                ::unlink(infoFile.c_str());
            throw;
        }
        return destination;
    }
}

} // namespace tarvik
