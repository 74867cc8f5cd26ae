#include "TarvikPlatform/Trash.hpp"

#include "TarvikPlatform/FileError.hpp"
#include "TarvikPlatform/Folders.hpp"

#include <fcntl.h>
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
    if (std::filesystem::create_directories(folder, failure))
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, failure);
    if (failure)
        throw FileError(kOperation, item, failure);
}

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
void copyThenRemove(const std::filesystem::path& item, const std::filesystem::path& destination)
{
    std::error_code failure;
    std::filesystem::copy(item, destination,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          failure);
    if (failure) {
        std::error_code ignored;
        std::filesystem::remove_all(destination, ignored);
        throw FileError(kOperation, item, failure);
    }
    // Once the copy is complete the trash holds everything, so a failed removal loses nothing.
    std::filesystem::remove_all(item, failure);
    if (failure)
        throw FileError(kOperation, item, failure);
}

} // namespace

std::filesystem::path moveToTrash(const std::filesystem::path& item)
{
    std::error_code failure;
    std::filesystem::path original = std::filesystem::absolute(item, failure).lexically_normal();
    if (!failure && original.filename().empty())
        original = original.parent_path();
    if (failure)
        throw FileError(kOperation, item, failure);
    auto status = std::filesystem::symlink_status(original, failure);
    if (!std::filesystem::exists(status))
        throw FileError(kOperation, item, std::make_error_code(std::errc::no_such_file_or_directory));
    if (original == original.root_path())
        throw FileError(kOperation, item, "the root folder cannot be moved");

    std::filesystem::path trash = folders::trash();
    makeFolder(trash, item);
    makeFolder(trash / "files", item);
    makeFolder(trash / "info", item);

    bool isFolder = std::filesystem::is_directory(status);
    std::string info = "[Trash Info]\nPath=" + encodedPath(original.string()) + "\nDeletionDate=" + localTimestamp() +
                       "\n";
    for (int attempt = 1;; ++attempt) {
        std::string name = candidateName(original.filename(), isFolder, attempt);
        std::filesystem::path infoFile = trash / "info" / (name + ".trashinfo");
        std::filesystem::path destination = trash / "files" / name;
        // Claiming the info file with O_EXCL is what reserves the name among concurrent trashers.
        int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
        try {
            writeInfo(fd, info, item);
            ::close(fd);
            fd = -1;
            if (std::filesystem::exists(std::filesystem::symlink_status(destination, failure))) {
                ::unlink(infoFile.c_str()); // a leftover without its info file; leave it be
                continue;
            }
            if (::rename(original.c_str(), destination.c_str()) != 0) {
                if (errno != EXDEV)
                    throw FileError(kOperation, item, std::error_code(errno, std::generic_category()));
                copyThenRemove(original, destination);
            }
        } catch (...) {
            if (fd >= 0)
                ::close(fd);
            if (!std::filesystem::exists(std::filesystem::symlink_status(destination, failure)))
                ::unlink(infoFile.c_str());
            throw;
        }
        return destination;
    }
}

} // namespace tarvik
