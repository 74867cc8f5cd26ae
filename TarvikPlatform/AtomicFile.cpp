#include "TarvikPlatform/AtomicFile.hpp"

#include "TarvikPlatform/FileError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace tarvik {
namespace {

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::string freshTemporaryName(const std::filesystem::path& target)
{
    static constexpr char digits[] = "0123456789abcdef";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uint64_t bits = generator();
    std::string name = ".";
    name += target.filename().native();
    name += '.';
    for (int digit = 0; digit < 16; ++digit, bits >>= 4)
        name += digits[bits & 0xF];
    name += ".tmp";
    return name;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Closing can report a write-back failure, so it is checked like a write.
    bool close()
    {
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

void writeAll(int fd, std::string_view contents, const std::filesystem::path& target)
{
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

// Makes the rename itself durable; a folder that cannot be synced costs durability, not data.
void syncFolder(const std::filesystem::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeAtomically(const std::filesystem::path& path, std::string_view contents, const AtomicWriteOptions& options)
{
    if (path.filename().empty())
        throw FileError("write", path, "the path names no file");
    std::string name = options.temporaryName.empty() ? freshTemporaryName(path) : options.temporaryName;
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        throw FileError("write", path, "the temporary name “" + name + "” is not a plain file name");
    std::filesystem::path folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::filesystem::path temporary = folder / name;

    auto mode = static_cast<mode_t>(options.permissions & std::filesystem::perms::mask);
    Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (file.get() < 0)
        throw FileError("write", path, lastError());
    try {
        writeAll(file.get(), contents, path);
        if (::fsync(file.get()) != 0 || !file.close())
            throw FileError("write", path, lastError());
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw FileError("write", path, lastError());
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

std::optional<std::string> readFileIfPresent(const std::filesystem::path& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileError("read", path, lastError());
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw FileError("read", path, lastError());
    if (S_ISDIR(info.st_mode))
        throw FileError("read", path, std::make_error_code(std::errc::is_a_directory));
    std::string contents;
    if (info.st_size > 0)
        contents.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read", path, lastError());
        }
        if (got == 0)
            break;
        contents.append(buffer, static_cast<std::size_t>(got));
    }
    return contents;
}

} // namespace tarvik
