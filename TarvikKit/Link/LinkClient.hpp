#pragma once

#include "TarvikKit/Link/LinkChannel.hpp"
#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/ServiceDiscovery.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A computer found on the local network: the name it advertises and where to reach it.
struct TarvikLinkPeer {
    struct Endpoint {
        std::string host;
        std::uint16_t port = 0;
        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };

    std::string name;
    Endpoint endpoint;

    const std::string& id() const { return name; }
    friend bool operator==(const TarvikLinkPeer&, const TarvikLinkPeer&) = default;
};

// The phone's end of the local path: it lists the computers that offer pairing, connects to one
// with a code and sends the handshake that names the phone, then reports the link's state and
// hands every frame to its owner.
//
// Serialised: its work runs on its own queue, where its state and frame callbacks are called; the
// peer lists come on the discovery's thread.
class TarvikLinkClient {
public:
    using PeersCallback = std::function<void(std::vector<TarvikLinkPeer>)>;
    using StateCallback = std::function<void(TarvikLinkState)>;
    using FrameCallback = std::function<void(TarvikLinkFrame)>;

    struct Options {
        std::chrono::milliseconds handshakeTimeout = TarvikLinkService::handshakeTimeout;
        // Nothing: the system's Avahi daemon.
        std::shared_ptr<tarvik::ServiceDiscovery> discovery;
    };

    TarvikLinkClient();
    explicit TarvikLinkClient(Options options);
    ~TarvikLinkClient();
    TarvikLinkClient(const TarvikLinkClient&) = delete;
    TarvikLinkClient& operator=(const TarvikLinkClient&) = delete;

    // Each change is reported as the whole list, sorted by name. A running browse is replaced.
    void browse(PeersCallback onPeers);
    void stopBrowsing();
    // An open channel is closed first, and its close reported no more.
    void connect(const TarvikLinkPeer& peer, const TarvikPairingCode& code, const std::string& device,
                 StateCallback onState, FrameCallback onFrame);
    void send(const TarvikLinkFrame& frame);
    // Closes the channel; the close then reports `failed` with "disconnected".
    void disconnect();

private:
    void handle(std::uint64_t channel, TarvikLinkFrame frame);
    void dropped(std::uint64_t channel, std::optional<std::string> reason);
    void report(TarvikLinkState state);
    tarvik::ServiceDiscovery& discovery();

    Options m_options;
    std::mutex m_browseMutex;
    std::unique_ptr<tarvik::ServiceDiscovery::Handle> m_browse;
    // The queue's own state.
    std::unique_ptr<TarvikLinkChannel> m_channel;
    std::uint64_t m_channelNumber = 0;
    StateCallback m_onState;
    FrameCallback m_onFrame;
    tarvik::SerialQueue m_queue;
};
