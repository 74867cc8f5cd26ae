/*
 * Finds the running program's folder through Linux's /proc link; other systems get nothing.
 */
#include "TarvikPlatform/ExecutablePath.hpp"

#include <system_error>

namespace tarvik {

std::optional<std::filesystem::path> executableDirectory()
{
#if defined(__linux__)
    std::error_code error;
    // The overload with an error code reports a failed read there instead of throwing.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty())
        return std::nullopt;
    return exe.parent_path();
#else
    return std::nullopt;
#endif
}

} // namespace tarvik
