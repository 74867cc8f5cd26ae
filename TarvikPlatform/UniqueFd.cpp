#include "TarvikPlatform/UniqueFd.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tarvik {

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::close()
{
    return ::close(std::exchange(m_fd, -1)) == 0;
}

std::string readToEnd(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        return readFileToEnd(fd, static_cast<std::size_t>(info.st_size));
    return readFileToEnd(fd, 0);
}

std::string readFileToEnd(int fd, std::size_t announcedSize)
{
    std::string contents;
    contents.resize(readFileInto(fd, announcedSize, contents).size());
    return contents;
}

std::string_view readFileInto(int fd, std::size_t announcedSize, std::string& buffer)
{
    constexpr std::size_t step = 65536;
    // One spare byte past the announced size shows the end without a second growth.
    if (announcedSize > 0 && buffer.size() < announcedSize + 1)
        buffer.resize(announcedSize + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size())
            buffer.resize(buffer.size() + step);
        ssize_t got = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category(), "read");
        }
        filled += static_cast<std::size_t>(got);
        // A file read short once it holds its announced size has reached its end, so no
        // further read is needed to see it.
        if (got == 0 || (announcedSize > 0 && filled >= announcedSize && filled < buffer.size()))
            break;
    }
    return std::string_view(buffer.data(), filled);
}

} // namespace tarvik
