#pragma once

#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/PairingCode.hpp"

#include <functional>
#include <stdexcept>
#include <string>

// The pairing host on the local network. The local path is not built yet: starting it says so,
// and pairing goes on through the relay alone.
class TarvikLinkHost {
public:
    using StateCallback = std::function<void(TarvikLinkState)>;
    using FrameCallback = std::function<void(TarvikLinkFrame)>;

    TarvikLinkHost() = default;
    TarvikLinkHost(const TarvikLinkHost&) = delete;
    TarvikLinkHost& operator=(const TarvikLinkHost&) = delete;

    void start(const std::string&, const TarvikPairingCode&, const StateCallback&, const FrameCallback&)
    {
        throw std::runtime_error("Pairing on the local network is not available in this build.");
    }
    void stop() {}
    void send(const TarvikLinkFrame&) {}
};
