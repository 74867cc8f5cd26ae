#pragma once

#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikBackend/HttpServer.hpp"
#include "TarvikPlatform/Time.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tarvik::backend {

// The device link's relay, "/functions/v1/link": WebSocket rooms named by a pairing code's public
// half, each with one host side and one guest side. What one side sends reaches the other side
// unread and unchanged; the relay itself tells the host when a guest joins or leaves, as the text
// messages {"peer":"joined"} and {"peer":"left"}. A guest hears nothing of the host until the host
// speaks, so that joining as a guest tells nobody which rooms have a host. A room ends when both
// sides have left.
//
// It takes no key: each client address holds a few sides and joins a few times a minute, and all
// it holds in memory together stays within one budget.
class LinkRooms {
public:
    static constexpr const char* path = "/functions/v1/link";
    using Limits = LinkLimits;

    LinkRooms(Limits limits, const Clock& clock, HttpServer::Log log);
    LinkRooms(Limits limits, const Clock&& clock, HttpServer::Log log) = delete;
    ~LinkRooms();
    LinkRooms(const LinkRooms&) = delete;
    LinkRooms& operator=(const LinkRooms&) = delete;

    // The handler for HttpServer's upgrades of `path`.
    Upgrades upgrades();
    std::size_t openRooms() const;
    // The bytes of messages the relay holds now, read or waiting to be written.
    std::size_t heldBytes() const;
    // The bytes held once they are `bytes` or fewer, or once `limit` has passed.
    std::size_t heldBytesOnceAtMost(std::size_t bytes, std::chrono::milliseconds limit) const;

private:
    class Side;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarvik::backend
