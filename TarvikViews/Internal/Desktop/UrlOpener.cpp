#include "TarvikViews/UrlOpener.hpp"

#include <QUrl>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

void UrlOpener::setShared(std::shared_ptr<UrlOpener> opener)
{
    std::lock_guard lock(openerMutex());
    openerSlot() = std::move(opener);
}

bool isOpenableUrl(const std::string& url)
{
    const QUrl parsed = parsedAddress(url);
    return !url.empty() && url.front() != '-' && parsed.isValid() && !parsed.scheme().isEmpty();
}

bool XdgUrlOpener::open(const std::string& url)
{
    return openReportingFailure(url, {});
}

bool XdgUrlOpener::openReportingFailure(const std::string& url, std::function<void()> onFailure)
{
    if (!isOpenableUrl(url))
        return false;
    const std::string address = parsedAddress(url).toString(QUrl::FullyEncoded).toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    // A session of its own: the browser it starts outlives this application and its terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> arguments{m_program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = -1;
    const int failed = ::posix_spawnp(&child, m_program.c_str(), &actions, &attributes, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
        return false;
    // The opener may wait as long as the browser it starts runs, so it is waited for aside; only a
    // failed exit is reported. The child is this process's own and unreaped, so its id stays its.
    std::thread([child, onFailure = std::move(onFailure)] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (onFailure && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            onFailure();
    }).detach();
    return true;
}

} // namespace tarvik::views
