#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tarvik {

// A WebSocket client (ws and wss) on a network thread of its own. It opens at once; its handlers
// run on that thread, one at a time, and none runs once `close` has been called or the client is
// gone. A peer that stops answering the client's keep-alive pings is taken as gone.
class WebSocketClient {
public:
    struct Handlers {
        std::function<void()> opened;
        std::function<void(std::string payload, bool binary)> message;
        // Called at most once, with the reason, when the socket failed or the server closed it.
        std::function<void(std::string reason)> closed;
    };
    struct Timeouts {
        std::chrono::milliseconds handshake{10'000};
        // Silence after which a ping is sent; a second as long without an answer ends the socket.
        std::chrono::milliseconds idle{20'000};
    };

    WebSocketClient(std::string url, Handlers handlers, Timeouts timeouts, std::size_t maximumMessage);
    // Closes with 1001 (going away) and waits for the network thread.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    // Queued in order; sent once the socket is open, dropped when it never opens.
    void send(std::string payload, bool binary);
    // Closes with 1001 (going away) and no reason; no handler runs after it.
    void close();

private:
    class Connection;
    std::shared_ptr<Connection> m_connection;
};

} // namespace tarvik
