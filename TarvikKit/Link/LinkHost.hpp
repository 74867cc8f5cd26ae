#pragma once

// The pairing host on the local network. Pairing comes with the device link; until then the host
// is never started.
class TarvikLinkHost {
public:
    TarvikLinkHost() = default;
    TarvikLinkHost(const TarvikLinkHost&) = delete;
    TarvikLinkHost& operator=(const TarvikLinkHost&) = delete;
};
