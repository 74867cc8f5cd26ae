#pragma once

#include "TarvikBackend/HttpServer.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tarvik::backend {

// The device link's relay, "/functions/v1/link": WebSocket rooms named by a pairing code's public
// half, each with one host side and one guest side. What one side sends reaches the other side
// unread and unchanged; the relay itself says only when the other side joins or leaves, as the
// text messages {"peer":"joined"} and {"peer":"left"}. A room ends when both sides have left.
class LinkRooms {
public:
    static constexpr const char* path = "/functions/v1/link";

    struct Limits {
        std::size_t rooms = 1024;
        // Large enough for the biggest frame as Base64 text.
        std::size_t messageBytes = 12 * 1024 * 1024;
        // What may wait for a side that does not read before it is cut off.
        std::size_t queuedBytes = 32 * 1024 * 1024;
    };

    LinkRooms(Limits limits, HttpServer::Log log);
    ~LinkRooms();
    LinkRooms(const LinkRooms&) = delete;
    LinkRooms& operator=(const LinkRooms&) = delete;

    // The handler for HttpServer's upgrades of `path`.
    Upgrades upgrades();
    std::size_t openRooms() const;

private:
    class Room;
    class Side;
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarvik::backend
