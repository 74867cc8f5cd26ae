#include "TarvikBackend/LinkRooms.hpp"

#include "TarvikBackend/ServerUpgrade.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include "TarvikBackend/AsioNames.hpp"
#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikKit/Link/PairingCode.hpp"

#include <deque>
#include <map>
#include <mutex>

namespace tarvik::backend {

namespace websocket = beast::websocket;

namespace {

constexpr const char* joined = R"({"peer":"joined"})";
constexpr const char* left = R"({"peer":"left"})";

bool isRoomName(const std::string& room)
{
    return room.size() == 4 && room.find_first_not_of(TarvikPairingCode::alphabet) == std::string::npos;
}

} // namespace

class LinkRooms::Side : public std::enable_shared_from_this<Side> {
public:
    Side(std::shared_ptr<State> state, std::string room, TarvikLinkRole role, beast::tcp_stream stream)
        : m_state(std::move(state)), m_room(std::move(room)), m_role(role), m_socket(std::move(stream))
    {}

    const std::string& room() const { return m_room; }
    TarvikLinkRole role() const { return m_role; }
    bool isOpen() const { return m_open; }
    void setOpen() { m_open = true; }

    void accept(web::request<web::string_body> request);
    // Queues a message for this side's client, from any thread.
    void deliver(std::string payload, bool binary)
    {
        asio::post(m_socket.get_executor(), [self = shared_from_this(), payload = std::move(payload),
                                             binary]() mutable { self->queue(std::move(payload), binary); });
    }

private:
    void read();
    void leave();
    void queue(std::string payload, bool binary);
    void writeNext();

    struct Outgoing {
        std::string payload;
        bool binary;
    };

    std::shared_ptr<State> m_state;
    std::string m_room;
    TarvikLinkRole m_role;
    websocket::stream<beast::tcp_stream> m_socket;
    beast::flat_buffer m_buffer;
    std::deque<Outgoing> m_outgoing;
    std::size_t m_queuedBytes = 0;
    bool m_writing = false;
    bool m_gone = false;
    std::atomic<bool> m_open = false;
};

struct LinkRooms::State {
    struct Room {
        std::shared_ptr<Side> host;
        std::shared_ptr<Side> guest;
        std::shared_ptr<Side>& side(TarvikLinkRole role) { return role == TarvikLinkRole::host ? host : guest; }
    };

    Limits limits;
    HttpServer::Log log;
    mutable std::mutex mutex;
    std::map<std::string, Room> rooms;

    void refuse(const std::shared_ptr<ServerUpgrade>& upgrade, web::status status, const std::string& message)
    {
        if (log)
            log("GET " + std::string(path) + ": " + std::to_string(static_cast<int>(status)) + " " + message);
        auto response = std::make_shared<web::response<web::string_body>>(status, upgrade->request.version());
        response->set(web::field::content_type, "application/json");
        response->body() = R"({"error":"link","message":")" + message + "\"}";
        response->keep_alive(false);
        response->prepare_payload();
        web::async_write(upgrade->stream, *response, [upgrade, response](error_code, std::size_t) {
            error_code ignored;
            upgrade->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    // The other side of `side`'s room while it is open.
    std::shared_ptr<Side> peer(const Side& side)
    {
        std::lock_guard lock(mutex);
        return peerHeld(side);
    }

    // Opens `side` and gives the other side of its room when that one is open too. Under the lock,
    // so that of two sides opening at the same moment exactly one finds the other, and the pair is
    // told of each other once: told twice, both would start their exchange twice.
    std::shared_ptr<Side> open(Side& side)
    {
        std::lock_guard lock(mutex);
        side.setOpen();
        return peerHeld(side);
    }

    std::shared_ptr<Side> peerHeld(const Side& side)
    {
        const auto room = rooms.find(side.room());
        if (room == rooms.end())
            return nullptr;
        auto other = room->second.side(side.role() == TarvikLinkRole::host ? TarvikLinkRole::guest
                                                                           : TarvikLinkRole::host);
        return other && other->isOpen() ? other : nullptr;
    }

    void remove(const Side& side)
    {
        std::lock_guard lock(mutex);
        const auto room = rooms.find(side.room());
        if (room == rooms.end())
            return;
        auto& held = room->second.side(side.role());
        if (held.get() == &side)
            held.reset();
        if (!room->second.host && !room->second.guest)
            rooms.erase(room);
    }
};

void LinkRooms::Side::accept(web::request<web::string_body> request)
{
    m_socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_socket.read_message_max(m_state->limits.messageBytes);
    m_socket.async_accept(request, [self = shared_from_this()](error_code error) {
        if (error)
            return self->leave();
        if (auto other = self->m_state->open(*self)) {
            other->deliver(joined, false);
            self->queue(joined, false);
        }
        self->read();
    });
}

void LinkRooms::Side::read()
{
    m_socket.async_read(m_buffer, [self = shared_from_this()](error_code error, std::size_t) {
        if (error)
            return self->leave();
        // Passed on unread; with nobody on the other side it is dropped, and the two sides
        // start their exchange afresh when the other one joins.
        if (auto other = self->m_state->peer(*self))
            other->deliver(beast::buffers_to_string(self->m_buffer.data()), self->m_socket.got_binary());
        self->m_buffer.consume(self->m_buffer.size());
        self->read();
    });
}

void LinkRooms::Side::leave()
{
    if (m_gone)
        return;
    m_gone = true;
    const bool wasOpen = m_open.exchange(false);
    if (wasOpen) {
        if (auto other = m_state->peer(*this))
            other->deliver(left, false);
    }
    m_state->remove(*this);
    error_code ignored;
    beast::get_lowest_layer(m_socket).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(m_socket).close();
}

void LinkRooms::Side::queue(std::string payload, bool binary)
{
    if (m_gone)
        return;
    m_queuedBytes += payload.size();
    if (m_queuedBytes > m_state->limits.queuedBytes) {
        if (m_state->log)
            m_state->log("GET " + std::string(path) + ": a side that does not read was cut off");
        return leave();
    }
    m_outgoing.push_back({std::move(payload), binary});
    writeNext();
}

void LinkRooms::Side::writeNext()
{
    if (m_writing || m_outgoing.empty() || !m_open)
        return;
    m_writing = true;
    m_socket.binary(m_outgoing.front().binary);
    m_socket.async_write(asio::buffer(m_outgoing.front().payload),
                         [self = shared_from_this()](error_code error, std::size_t) {
                             self->m_writing = false;
                             self->m_queuedBytes -= self->m_outgoing.front().payload.size();
                             self->m_outgoing.pop_front();
                             if (error)
                                 return self->leave();
                             self->writeNext();
                         });
}

LinkRooms::LinkRooms(Limits limits, HttpServer::Log log) : m_state(std::make_shared<State>())
{
    m_state->limits = limits;
    m_state->log = std::move(log);
}

LinkRooms::~LinkRooms()
{
    // A side holds the rooms' state and the rooms hold their sides: a side still in a room when the
    // relay goes would keep both alive for ever.
    std::lock_guard lock(m_state->mutex);
    m_state->rooms.clear();
}

std::size_t LinkRooms::openRooms() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->rooms.size();
}

Upgrades LinkRooms::upgrades()
{
    return {path, [state = m_state](std::shared_ptr<ServerUpgrade> upgrade) {
                const std::string_view target(upgrade->request.target().data(), upgrade->request.target().size());
                const auto question = target.find('?');
                std::string room;
                std::string sideName;
                if (question != std::string_view::npos) {
                    for (const auto& [name, value] : formItems(target.substr(question + 1))) {
                        if (name == "room")
                            room = value;
                        else if (name == "side")
                            sideName = value;
                    }
                }
                const auto role = enumFromRawName<TarvikLinkRole>(sideName);
                if (!isRoomName(room) || !role)
                    return state->refuse(upgrade, web::status::bad_request,
                                         "A link needs a room of four code characters and a side, host or guest.");
                std::shared_ptr<Side> side;
                {
                    std::lock_guard lock(state->mutex);
                    if (!state->rooms.contains(room) && state->rooms.size() >= state->limits.rooms) {
                        side = nullptr;
                    } else {
                        auto& held = state->rooms[room].side(*role);
                        if (!held) {
                            held = std::make_shared<Side>(state, room, *role, std::move(upgrade->stream));
                            side = held;
                        }
                    }
                }
                if (!side)
                    return state->refuse(upgrade, web::status::conflict,
                                         "That side of the room is taken, or the relay is full.");
                side->accept(std::move(upgrade->request));
            }};
}

} // namespace tarvik::backend
