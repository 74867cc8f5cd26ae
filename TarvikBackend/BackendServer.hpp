#pragma once

#include "TarvikBackend/BackendOptions.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tarvik::backend {

// The local stand-in of the hosted backend, listening from construction until `stop` or
// destruction. Connections are served by a fixed number of threads; work that waits on the
// world outside (mail, web fetches, sandboxes) runs on pools of its own.
class BackendServer {
public:
    // Throws when the data folder, the database or the address cannot be used.
    explicit BackendServer(BackendOptions options);
    ~BackendServer();
    BackendServer(const BackendServer&) = delete;
    BackendServer& operator=(const BackendServer&) = delete;

    std::uint16_t port() const;
    // "http://<host>:<port>"
    std::string url() const;
    const std::string& publishableKey() const;
    // The bytes of messages the device link's relay holds now.
    std::size_t linkHeldBytes() const;
    // The same once they are `bytes` or fewer, or once `limit` has passed.
    std::size_t linkHeldBytesOnceAtMost(std::size_t bytes, std::chrono::milliseconds limit) const;

    void stop();

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

} // namespace tarvik::backend
