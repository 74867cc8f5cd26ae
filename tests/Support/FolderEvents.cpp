#include "FolderEvents.hpp" // the support library sees its own folder only through this path

#include "TarvikPlatform/UniqueFd.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace tarvik::testing {

namespace {

constexpr std::uint32_t changes = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY | IN_DELETE;

// Watches `folder` and every folder below it; a folder made later is watched when its making is
// read.
void watchTree(int watch, const std::filesystem::path& folder)
{
    std::error_code error;
    if (::inotify_add_watch(watch, folder.c_str(), changes) < 0)
        return;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->is_directory(error))
            ::inotify_add_watch(watch, entry->path().c_str(), changes);
}

} // namespace

bool waitForChangeIn(const std::filesystem::path& folder, const std::function<bool()>& done,
                     std::chrono::milliseconds limit)
{
    const UniqueFd watch(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!watch)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    // Watched before the first look, so that a change between the look and the wait is not missed.
    watchTree(watch.get(), folder);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd watched{watch.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watched, 1, int(left.count())) <= 0)
            return done();
        // Events are only a signal to look again; a new folder in them is watched from now on.
        watchTree(watch.get(), folder);
        char events[4096];
        while (::read(watch.get(), events, sizeof events) > 0) {}
    }
    return true;
}

} // namespace tarvik::testing
