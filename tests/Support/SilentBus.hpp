#pragma once

#include "TarvikPlatform/UniqueFd.hpp"

#include <filesystem>
#include <string>

namespace tarvik::testing {

// A session bus that takes every connection and never says a word, as a hung bus daemon does: the
// socket listens, and nothing ever accepts or answers what is sent to it.
class SilentBus {
public:
    explicit SilentBus(std::filesystem::path socket);

    // What DBUS_SESSION_BUS_ADDRESS holds to name it.
    std::string address() const { return "unix:path=" + m_socket.string(); }

private:
    std::filesystem::path m_socket;
    UniqueFd m_listening;
};

} // namespace tarvik::testing
