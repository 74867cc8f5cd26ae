#pragma once

#include "TarvikKit/Link/LinkChannel.hpp"
#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikPlatform/SerialQueue.hpp"
#include "TarvikPlatform/ServiceDiscovery.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {
class TcpListener;
} // namespace tarvik

// This computer's end of the local path: while pairing runs it advertises itself on the local
// network, accepts one phone at a time, answers its handshake with a hello that names this
// computer, and hands every frame to its owner. It listens on the network only while it can be
// advertised there, and on this computer's loopback otherwise. A connection that completed the
// exchange with a wrong code spends a guess; the last guess ends hosting.
//
// Serialised: its work runs on its own queue, where its callbacks are called.
class TarvikLinkHost {
public:
    using StateCallback = std::function<void(TarvikLinkState)>;
    using FrameCallback = std::function<void(TarvikLinkFrame)>;

    static constexpr std::string_view loopbackAddress = "127.0.0.1";

    struct Options {
        // Every interface, so that a phone on the network reaches it; tests use the loopback.
        std::string address = "0.0.0.0";
        std::chrono::milliseconds handshakeTimeout = TarvikLinkService::handshakeTimeout;
        // Nothing: the system's Avahi daemon.
        std::shared_ptr<tarvik::ServiceDiscovery> discovery;
    };

    TarvikLinkHost();
    explicit TarvikLinkHost(Options options);
    ~TarvikLinkHost();
    TarvikLinkHost(const TarvikLinkHost&) = delete;
    TarvikLinkHost& operator=(const TarvikLinkHost&) = delete;

    // Throws std::system_error when it cannot listen; then nothing is reported. `guesses` are shared
    // with the other paths that offer the code; without them it allows three of its own.
    void start(const std::string& name, const TarvikPairingCode& code, StateCallback onState, FrameCallback onFrame,
               std::shared_ptr<TarvikPairingGuesses> guesses = nullptr);
    // Stops advertising and closes the channel to the phone; reports nothing.
    void stop();
    void send(const TarvikLinkFrame& frame);

    // The port it listens on while hosting, 0 otherwise.
    std::uint16_t port() const;

private:
    void accepted(std::uint64_t hosting, tarvik::UniqueFd socket);
    void handle(std::uint64_t channel, TarvikLinkFrame frame);
    void dropped(std::uint64_t channel, const std::optional<std::string>& reason);
    // Ends listening and advertising; from any thread.
    void closeListener();
    void report(TarvikLinkState state);
    tarvik::ServiceDiscovery& discovery();

    Options m_options;
    // Guards what `start` and `port` touch from the caller's thread.
    mutable std::mutex m_mutex;
    std::unique_ptr<tarvik::TcpListener> m_listener;
    std::unique_ptr<tarvik::ServiceDiscovery::Handle> m_advert;
    std::uint16_t m_port = 0;
    // Counts the starts: tells the connections of the current hosting from late ones.
    std::uint64_t m_starts = 0;
    // The queue's own state.
    std::unique_ptr<TarvikLinkChannel> m_channel;
    std::uint64_t m_hosting = 0;
    std::uint64_t m_channelNumber = 0;
    std::shared_ptr<TarvikPairingGuesses> m_guesses;
    std::string m_name;
    std::optional<TarvikPairingCode> m_code;
    StateCallback m_onState;
    FrameCallback m_onFrame;
    tarvik::SerialQueue m_queue;
};
