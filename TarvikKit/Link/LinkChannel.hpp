#pragma once

#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {
class PskTlsConnection;
}

// The local network's service type and TLS identity of the device link.
namespace TarvikLinkService {
inline constexpr std::string_view type = "_tarvik._tcp";
inline constexpr std::string_view identity = "tarvik";
// Both ends must finish the pairing exchange and the TLS handshake within this time.
inline constexpr std::chrono::milliseconds handshakeTimeout{10'000};
} // namespace TarvikLinkService

// One connection of the local path. The two ends first run the pairing exchange in the open, then
// speak TLS 1.3 keyed only by the key it gave (one suite, TLS_AES_128_GCM_SHA256, no certificate),
// and over it frames behind their 4-byte lengths. A wrong code ends it before any frame.
//
// Its callbacks run on the connection's own thread; `onClose` runs exactly once, and no frame
// comes after it.
class TarvikLinkChannel {
public:
    using FrameCallback = std::function<void(TarvikLinkFrame)>;
    using CloseCallback = std::function<void(std::optional<std::string> reason)>;
    // The close reason of a peer that completed the exchange with another code: one guess at it.
    static constexpr std::string_view wrongCode = "wrong code";

    TarvikLinkChannel(tarvik::UniqueFd socket, TarvikLinkRole role, const TarvikPairingCode& code,
                      std::chrono::milliseconds handshakeTimeout, FrameCallback onFrame, CloseCallback onClose);
    ~TarvikLinkChannel();
    TarvikLinkChannel(const TarvikLinkChannel&) = delete;
    TarvikLinkChannel& operator=(const TarvikLinkChannel&) = delete;

    // Dropped when it cannot be encoded (over the frame limit); the channel stays open.
    void send(const TarvikLinkFrame& frame);
    // Ends the channel; `onClose` then reports no reason.
    void close();

private:
    struct Reader;
    std::shared_ptr<Reader> m_reader;
    std::unique_ptr<tarvik::PskTlsConnection> m_connection;
};
