#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <filesystem>
#include <sys/types.h>

namespace tarvik {

// Opening paths inside one folder that no path can leave: neither "..", an absolute symbolic
// link, nor a folder swapped for a link while the path is walked leads outside it. These answer
// the race between checking a path and using it: everything is done relative to the folder's
// own descriptor, never by its name again.

// Opens `folder` itself to serve as such a root.
UniqueFd openFolder(const std::filesystem::path& folder);

// Opens `relative` (no leading "/") beneath the folder `rootFd` refers to, with open(2)'s `flags`
// and `mode`. Symbolic links that stay beneath the root are followed; one that leads out, or a
// "/proc" magic link, fails. An empty `relative` opens the root itself. On failure the result
// holds no descriptor and errno says why (EXDEV or ELOOP for a way out).
UniqueFd openBeneath(int rootFd, const std::filesystem::path& relative, int flags, mode_t mode = 0);

// The same answer where the kernel lacks openat2: one component at a time, refusing every
// symbolic link and every "..", so it is stricter than the kernel's own check.
UniqueFd openBeneathByComponents(int rootFd, const std::filesystem::path& relative, int flags, mode_t mode = 0);

// Creates every missing folder of `relative` beneath the root, component by component without
// following links, and returns the last one, opened for reading. Throws std::filesystem::filesystem_error.
UniqueFd makeFoldersBeneath(int rootFd, const std::filesystem::path& relative);

} // namespace tarvik
