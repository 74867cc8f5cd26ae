#pragma once

#include "TarvikKit/Link/LinkExchange.hpp"
#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikKit/Link/LinkSeal.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/PairingCode.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/SerialQueue.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvik {
class WebSocketClient;
}

// The device link through the backend's relay, for when the two devices do not reach each other
// on the local network. Both ends open a WebSocket to the relay in the room of the code's public
// half; when the relay says the other side is there, they run the pairing exchange, and from then
// on every frame travels sealed with the key it gave. The relay sees the room, the side and sealed
// bytes, never the secret or a frame in clear.
//
// Serialised: every operation runs on the link's own queue, and the callbacks are called there.
class TarvikLinkRelay {
public:
    using StateCallback = std::function<void(TarvikLinkState)>;
    using FrameCallback = std::function<void(TarvikLinkFrame)>;

    struct Options {
        const tarvik::MonotonicClock* clock = &tarvik::SteadyClock::shared();
        // An exchange must finish this long after the other side joined.
        std::chrono::milliseconds exchangeTimeout{10'000};
        // After this many exchanges that tested a wrong code a host gives its code up.
        int failedExchangeLimit = 3;
        // A socket lost unasked for is opened again this many times, after 1, 2, 4 … times `backOff`.
        int reconnectAttempts = 3;
        std::chrono::milliseconds backOff{1'000};
        std::chrono::milliseconds handshakeTimeout{10'000};
        std::chrono::milliseconds idleTimeout{20'000};
    };

    explicit TarvikLinkRelay(std::string endpoint);
    TarvikLinkRelay(std::string endpoint, Options options);
    ~TarvikLinkRelay();
    TarvikLinkRelay(const TarvikLinkRelay&) = delete;
    TarvikLinkRelay& operator=(const TarvikLinkRelay&) = delete;

    const std::string& endpoint() const { return m_endpoint; }
    // The endpoint with its query replaced by the room and the side; nothing when it is no address.
    static std::optional<std::string> address(const std::string& endpoint, const TarvikPairingCode& code,
                                              TarvikLinkRole role);

    // `guesses` are shared with the other paths that offer the same code; without them the link
    // allows `failedExchangeLimit` of its own.
    void start(TarvikLinkRole role, TarvikPairingCode code, std::string identity, StateCallback onState,
               FrameCallback onFrame, std::shared_ptr<TarvikPairingGuesses> guesses = nullptr);
    // Closes the socket; reports nothing.
    void stop();
    // Seals and sends a frame; dropped while no exchange has made a key.
    void send(TarvikLinkFrame frame);

private:
    void startOnQueue(TarvikLinkRole role, TarvikPairingCode code, std::string identity, StateCallback onState,
                      FrameCallback onFrame, std::shared_ptr<TarvikPairingGuesses> guesses);
    void stopOnQueue();
    void open();
    void report(TarvikLinkState state);
    void received(std::uint64_t generation, std::string payload, bool binary);
    void lost(std::uint64_t generation, std::string reason);
    void beginExchange();
    bool dropExchange();
    void exchangeFailed(const std::string& guestReason);
    bool spendGuess();
    void peerLeft();
    void deliver(TarvikLinkFrame frame);
    void transmit(std::uint8_t kind, const tarvik::Bytes& body);

    std::string m_endpoint;
    Options m_options;
    std::unique_ptr<tarvik::WebSocketClient> m_socket;
    // Tells the events of the current socket from late ones of a socket already given up.
    std::uint64_t m_generation = 0;
    std::optional<TarvikPairingCode> m_code;
    TarvikLinkRole m_role = TarvikLinkRole::guest;
    std::string m_identity;
    StateCallback m_onState;
    FrameCallback m_onFrame;
    bool m_closed = false;
    bool m_connected = false;
    int m_reconnects = 0;
    std::shared_ptr<TarvikPairingGuesses> m_guesses;
    std::optional<TarvikLinkExchange> m_exchange;
    std::optional<TarvikLinkSession> m_session;
    tarvik::MainQueue::Timer m_exchangeTimer;
    tarvik::MainQueue::Timer m_reconnectTimer;
    // Last, so that its thread ends before anything its jobs touch.
    tarvik::SerialQueue m_queue;
};
