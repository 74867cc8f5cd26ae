#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace tarvik::backend {

struct ServerLimits {
    std::size_t maxBodyBytes;
    // Paths whose bodies may be larger than `maxBodyBytes`, with their own limit each.
    std::vector<std::pair<std::string, std::size_t>> largerBodies;
    std::size_t maxHeaderBytes;
    // The whole request must arrive within this time, so a client that trickles bytes is cut off.
    std::chrono::milliseconds readTimeout;
    // The most connections open at once; past it the oldest idle ones are closed, and new ones
    // wait to be accepted until one ends.
    std::size_t maxConnections;
    // The bytes of all answers written but not yet taken by their clients; an answer that would
    // pass it is replaced by a 503 refusal.
    std::size_t answerBytesInFlight;
    // A client that has not taken an answer, or a piece of a stream, within this time is cut off.
    std::chrono::seconds writeTimeout;
};

// The most connections a server may keep open under the process's descriptor limit, leaving
// room for one provider connection per client and for the database and the listener.
std::size_t connectionsWithinDescriptorLimit();

// A request to switch to the WebSocket protocol, with the connection it arrived on, handed over
// whole (ServerUpgrade.hpp says what it holds).
struct ServerUpgrade;
struct Upgrades {
    // The one path whose upgrade requests go to `handler`; others are answered as plain requests.
    std::string path;
    std::function<void(std::shared_ptr<ServerUpgrade>)> handler;
};

// The HTTP/1.1 listener: reads each request within the limits and hands it to the handler with a
// responder. Runs on the threads that run the given context.
class HttpServer {
public:
    using Handler = std::function<void(ServerRequest, ResponderPointer)>;
    // Receives one line for every request refused before it reached the handler, and for every
    // failure to accept connections.
    using Log = std::function<void(const std::string& line)>;

    // Throws std::runtime_error when the address cannot be bound.
    HttpServer(boost::asio::io_context& context, const std::string& host, std::uint16_t port, ServerLimits limits,
               Handler handler, Log log, Upgrades upgrades = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // Stops accepting; open connections finish on their own.
    void close();

private:
    class Listener;
    std::shared_ptr<Listener> m_listener;
    std::uint16_t m_port = 0;
};

} // namespace tarvik::backend
