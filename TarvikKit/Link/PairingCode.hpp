#pragma once

#include <string>

// The code a phone types to pair: a room and a secret of four characters each.
struct TarvikPairingCode {
    std::string room;
    std::string secret;

    friend bool operator==(const TarvikPairingCode&, const TarvikPairingCode&) = default;
};
