#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tarvik {

// Owns one file descriptor and closes it when it goes away; moves hand the ownership on.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1);
    // Gives the descriptor up to a new owner without closing it.
    int release() { return std::exchange(m_fd, -1); }
    // Closes now and tells whether that worked: after a write, closing can be where a write-back
    // failure shows.
    bool close();

private:
    int m_fd = -1;
};

// Everything left to read from `fd`, up to its end. Throws std::system_error when a read fails.
std::string readToEnd(int fd);
// The same for a regular file whose size is known to be `announcedSize` (0 when unknown), without
// asking for it again.
std::string readFileToEnd(int fd, std::size_t announcedSize);
// The same into `buffer`, which only ever grows: a caller reading many files in turn reuses its
// memory instead of filling fresh pages for each. The view of what was read lasts until the
// buffer's next use.
std::string_view readFileInto(int fd, std::size_t announcedSize, std::string& buffer);

} // namespace tarvik
