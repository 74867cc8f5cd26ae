/*
 * Opens paths and creates folders relative to a root folder's descriptor while refusing ways out
 * of it. openBeneath() has the kernel check the whole path through openat2 and turns to
 * openBeneathByComponents() when that call is unavailable. The walk and makeFoldersBeneath() split
 * the path and step from one folder descriptor to the next. The openers report failure through
 * errno, whereas makeFoldersBeneath() throws.
 */
#include "TarvikPlatform/Beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Leaves out empty parts, "." and the root, but keeps ".." so that the callers can refuse it.
std::vector<std::string> componentsOf(const fs::path& relative)
{
    std::vector<std::string> parts;
    for (const auto& part : relative) {
        if (!part.empty() && part != "." && part != "/")
            parts.push_back(part.native());
    }
    return parts;
}

// Kernels before 5.6 (and sandboxes that filter the call) answer ENOSYS or EPERM; once seen,
// the component walk is used for good.
std::atomic<bool> openat2Missing{false};

} // namespace

UniqueFd openFolder(const fs::path& folder)
{
    return UniqueFd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

UniqueFd openBeneath(int rootFd, const fs::path& relative, int flags, mode_t mode)
{
    if (!openat2Missing.load(std::memory_order_relaxed)) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        const char* text = relative.empty() ? "." : relative.c_str();
        long fd = ::syscall(SYS_openat2, rootFd, text, &how, sizeof how);
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            return UniqueFd(static_cast<int>(fd));
        openat2Missing.store(true, std::memory_order_relaxed);
    }
    return openBeneathByComponents(rootFd, relative, flags, mode);
}

UniqueFd openBeneathByComponents(int rootFd, const fs::path& relative, int flags, mode_t mode)
{
    // Checked before the split, which drops the leading "/" and would turn "/etc" into "etc"
    // beneath the root.
    if (relative.is_absolute()) {
        errno = EXDEV;
        return {};
    }
    const std::vector<std::string> parts = componentsOf(relative);
    for (const auto& part : parts) {
        if (part == "..") {
            errno = EXDEV;
            return {};
        }
    }
    if (parts.empty())
        return UniqueFd(::openat(rootFd, ".", flags | O_CLOEXEC, mode));
    UniqueFd folder;
    int current = rootFd;
    // For "a/b/c", "a" is opened from the root and "b" from "a"; "c" is left for the caller's
    // flags. The variable folder keeps the descriptor in current open for the next step.
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        folder = UniqueFd(::openat(current, parts[index].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder)
            return {};
        current = folder.get();
    }
    return UniqueFd(::openat(current, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

UniqueFd makeFoldersBeneath(int rootFd, const fs::path& relative)
{
    auto fail = [&](int error) {
        throw fs::filesystem_error("cannot create the folder", relative,
                                   std::error_code(error, std::generic_category()));
    };
    // Opened anew for reading, so the root may be an O_PATH descriptor and stays the caller's own.
    UniqueFd folder(::openat(rootFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        fail(errno);
    for (const auto& part : componentsOf(relative)) {
        if (part == "..")
            fail(EXDEV);
        // An existing name is accepted here because the open that follows settles whether it is a
        // real folder and not a link. A failure further on leaves the folders made so far in
        // place.
        if (::mkdirat(folder.get(), part.c_str(), 0777) != 0 && errno != EEXIST)
            fail(errno);
        UniqueFd next(::openat(folder.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next)
            fail(errno);
        folder = std::move(next);
    }
    return folder;
}

} // namespace tarvik
