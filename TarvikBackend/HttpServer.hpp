#pragma once

#include "TarvikBackend/Exchange.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace boost::asio {
class io_context;
}

namespace tarvik::backend {

struct ServerLimits {
    std::size_t maxBodyBytes;
    std::size_t maxHeaderBytes;
    // The whole request must arrive within this time, so a client that trickles bytes is cut off.
    std::chrono::milliseconds readTimeout;
};

// The HTTP/1.1 listener: reads each request within the limits and hands it to the handler with a
// responder. Runs on the threads that run the given context.
class HttpServer {
public:
    using Handler = std::function<void(ServerRequest, ResponderPointer)>;

    // Throws std::runtime_error when the address cannot be bound.
    HttpServer(boost::asio::io_context& context, const std::string& host, std::uint16_t port, ServerLimits limits,
               Handler handler);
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
