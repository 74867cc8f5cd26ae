#include "PrivateSessionBus.hpp"

#include <chrono>
#include <filesystem>
#include <thread>

namespace tarvik::testing {

PrivateSessionBus::PrivateSessionBus()
{
    Process::Options options;
    options.arguments = {"dbus-daemon", "--session", "--nofork", "--address=" + address()};
    options.environment = {{"PATH", "/usr/bin:/bin"}};
    m_daemon = Process::start(options);
    const auto socket = m_folder.path() / "bus";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::string PrivateSessionBus::address() const
{
    return "unix:path=" + (m_folder.path() / "bus").string();
}

} // namespace tarvik::testing
