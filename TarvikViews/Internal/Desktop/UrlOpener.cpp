/*
 * Opens addresses by starting an external program in a session of its own, without waiting for it.
 * The address is checked and encoded, the program is spawned, and the child's process descriptor
 * goes to a watcher. The watcher's single thread sleeps in poll() until a child ends or the wake
 * descriptor is written, then collects the child and reports a failure. A mutex guards the list of
 * children and the stop flag, which the calling threads and the watcher share.
 */
#include "TarvikViews/UrlOpener.hpp"

#include "TarvikPlatform/UniqueFd.hpp"

#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvik::views {

namespace {

std::mutex& openerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<UrlOpener>& openerSlot()
{
    static std::shared_ptr<UrlOpener> opener;
    return opener;
}

QUrl parsedAddress(const std::string& url)
{
    return QUrl(QString::fromStdString(url), QUrl::TolerantMode);
}

} // namespace

UrlOpener& UrlOpener::shared()
{
    std::lock_guard lock(openerMutex());
    auto& opener = openerSlot();
    if (!opener)
        opener = std::make_shared<XdgUrlOpener>();
    return *opener;
}

// Passing null empties the slot, so the next shared() call creates the default opener again.
void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(opener);
}

bool isOpenableUrl(const std::string& url)
{
    const QUrl parsed = parsedAddress(url);
    // The address becomes a command argument, where a leading dash would read as an option. A
    // scheme is required, so a bare word such as "readme" is refused.
    return !url.empty() && url.front() != '-' && parsed.isValid() && !parsed.scheme().isEmpty();
}

// Waits for the openers started, each through its process descriptor, and collects them as they
// end; only a failed exit is reported.
struct XdgUrlOpener::Watcher {
    struct Watched {
        pid_t pid = -1;
        UniqueFd handle;
        std::function<void()> onFailure;
    };

    // Non-blocking, so the loop that drains it in run() ends once the counter is empty instead of
    // hanging there.
    UniqueFd wake{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    std::mutex mutex;
    std::vector<Watched> watched;
    bool stopping = false;
    std::thread thread;

    ~Watcher()
    {
        {
            // The lock is released before the join; held any longer, it would keep run() from
            // seeing the flag and the join would never return.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        poke();
        if (thread.joinable())
            thread.join();
    }

    void poke()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
    }

    void add(pid_t pid, UniqueFd handle, std::function<void()> onFailure)
    {
        {
            std::lock_guard lock(mutex);
            watched.push_back({pid, std::move(handle), std::move(onFailure)});
            // The thread starts with the first child, under the lock, so two callers cannot both
            // start one.
            if (!thread.joinable())
                thread = std::thread([this] { run(); });
        }
        // The thread may already be in poll() with the old list; waking it makes it build a new
        // list that includes this child.
        poke();
    }

    void run()
    {
        for (;;) {
            // The wake descriptor takes index 0, which is why the loop over children below starts
            // at 1.
            std::vector<pollfd> waits{{wake.get(), POLLIN, 0}};
            {
                std::lock_guard lock(mutex);
                if (stopping)
                    return;
                for (const auto& child : watched)
                    waits.push_back({child.handle.get(), POLLIN, 0});
            }
            // A wait broken by a signal carries on with no descriptor marked ready, and simply
            // goes round again.
            if (::poll(waits.data(), waits.size(), -1) < 0 && errno != EINTR)
                return;
            std::uint64_t count = 0;
            while (::read(wake.get(), &count, sizeof count) > 0) {}
            for (std::size_t index = 1; index < waits.size(); ++index) {
                if (waits[index].revents)
                    collect(waits[index].fd);
            }
        }
    }

    // The child behind `handle` has ended: it is collected and, when it failed, reported.
    void collect(int handle)
    {
        // The entry is moved out of the list so that the callback runs with the mutex free, on the
        // watcher thread. It may then open another address, which locks the mutex again in add().
        Watched ended;
        {
            std::lock_guard lock(mutex);
            const auto found = std::find_if(watched.begin(), watched.end(),
                                            [&](const Watched& child) { return child.handle.get() == handle; });
            if (found == watched.end())
                return;
            ended = std::move(*found);
            watched.erase(found);
        }
        int status = 0;
        while (::waitpid(ended.pid, &status, 0) < 0 && errno == EINTR) {}
        // Exit code 0 is silent; a code such as 3, or an end by signal, calls the callback.
        if (ended.onFailure && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            ended.onFailure();
    }
};

XdgUrlOpener::XdgUrlOpener(std::string program) : m_program(std::move(program)), m_watcher(std::make_unique<Watcher>())
{}

XdgUrlOpener::~XdgUrlOpener() = default;

bool XdgUrlOpener::open(const std::string& url)
{
    return openReportingFailure(url, {});
}

bool XdgUrlOpener::openReportingFailure(const std::string& url, std::function<void()> onFailure)
{
    if (!isOpenableUrl(url))
        return false;
    // Kept in a local because the argument list below holds a bare pointer into it until the spawn
    // returns.
    const std::string address = parsedAddress(url).toString(QUrl::FullyEncoded).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    // A session of its own: the browser it starts outlives this application and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // The argument list starts with the program's own name and must end with a null pointer.
    std::vector<char*> arguments{m_program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = -1;
    // posix_spawnp looks the program up in PATH and returns the error number itself, so errno is
    // not consulted.
    const int failed = ::posix_spawnp(&child, m_program.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return false;
    // The child is this process's own and not yet collected, so its id is still its own even if it
    // has already ended. Without a process descriptor it stays uncollected until this process ends.
    UniqueFd handle(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
    // Without a descriptor nothing watches the child, and `onFailure` is never called.
    if (handle)
        m_watcher->add(child, std::move(handle), std::move(onFailure));
    // True says that the program was started, not that it managed to open the address.
    return true;
}

} // namespace tarvik::views
