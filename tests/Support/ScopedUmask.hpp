#pragma once

#include <sys/stat.h>

namespace tarvik::testing {

// Sets the process umask while the object lives, so that a test of file modes does not depend on
// the umask it was started with.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_previous;
};

} // namespace tarvik::testing
