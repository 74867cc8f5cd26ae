#pragma once

#include "TarvikPlatform/Process.hpp"
#include "TempFolder.hpp"

#include <string>

namespace tarvik::testing {

// A session bus daemon of the test's own, listening in a temporary folder until the object goes.
class PrivateSessionBus {
public:
    // Returns once the daemon listens (or after 20 s, for the test to fail on what follows).
    PrivateSessionBus();

    // What DBUS_SESSION_BUS_ADDRESS holds to name it.
    std::string address() const;

private:
    TempFolder m_folder;
    Process::Child m_daemon;
};

} // namespace tarvik::testing
