/*
 * Starts a dbus-daemon on a unix socket in a temporary folder and waits for the socket file to
 * appear.
 */
#include "PrivateSessionBus.hpp"

#include "FolderEvents.hpp"

#include <chrono>
#include <filesystem>

namespace tarvik::testing {

PrivateSessionBus::PrivateSessionBus()
{
    Process::Options options;
    // Without --nofork the daemon could detach, and m_daemon would no longer stand for it.
    options.arguments = {"dbus-daemon", "--session", "--nofork", "--address=" + address()};
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    m_daemon = Process::start(options);
    const auto socket = m_folder.path() / "bus";
    waitForChangeIn(
        m_folder.path(), [&] { return std::filesystem::exists(socket); }, std::chrono::seconds(20));
}

std::string PrivateSessionBus::address() const
{
    return "unix:path=" + (m_folder.path() / "bus").string();
}

} // namespace tarvik::testing
