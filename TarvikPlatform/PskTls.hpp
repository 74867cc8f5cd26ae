#pragma once

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/UniqueFd.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// A TCP listener on its own thread; every accepted socket goes to `accepted` there.
class TcpListener {
public:
    // Throws std::system_error when the address cannot be bound. Port 0 takes a free one.
    TcpListener(const std::string& address, std::uint16_t port, std::function<void(UniqueFd)> accepted);
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    std::uint16_t port() const { return m_port; }

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::uint16_t m_port = 0;
};

// A TCP connection to `host` (a numeric address or a name) and `port`, within `timeout`; throws
// std::system_error with the reason when none is made.
UniqueFd connectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout);

// TLS 1.3 over a connected socket whose only credential is an external pre-shared key, with the
// single suite TLS_AES_128_GCM_SHA256 and no certificate. A plain-text opening step comes first:
// it settles the key (and may refuse). Everything runs on the connection's own thread, where its
// handlers are called; the socket keeps TCP keep-alive on, so a peer that vanished is noticed.
class PskTlsConnection {
public:
    enum class Side { server, client };

    // The opening step's way to talk before TLS: each call reads or writes whole, or fails.
    struct Plain {
        std::function<bool(std::string_view bytes)> write;
        std::function<std::optional<std::string>(std::size_t count)> read;
    };
    // Returns the key, or nothing to end the connection with `refusal` as the reason.
    using Opening = std::function<std::optional<Bytes>(const Plain& plain, std::string& refusal)>;

    struct Handlers {
        std::function<void(std::string bytes)> received;
        // Exactly once: the reason, or nothing when the peer ended cleanly or `close` was called.
        std::function<void(std::optional<std::string> reason)> closed;
    };

    // The opening step and the TLS handshake must both be done within `timeout`.
    PskTlsConnection(UniqueFd socket, Side side, std::string identity, Opening opening, Handlers handlers,
                     std::chrono::milliseconds timeout);
    // Closes and waits for the connection's thread; no handler runs after.
    ~PskTlsConnection();
    PskTlsConnection(const PskTlsConnection&) = delete;
    PskTlsConnection& operator=(const PskTlsConnection&) = delete;

    // Queued and written in order once TLS is up; dropped if it never comes up.
    void send(std::string bytes);
    // Ends the connection; `closed` then reports no reason.
    void close();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarvik
