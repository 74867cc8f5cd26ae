#include "TarvikBackend/LinkRooms.hpp"

#include "TarvikBackend/ServerUpgrade.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <malloc.h>

#include "TarvikBackend/AsioNames.hpp"
#include "TarvikKit/Link/LinkRole.hpp"
#include "TarvikKit/Link/PairingCode.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvik::backend {

namespace websocket = beast::websocket;

namespace {

constexpr std::string_view joined = R"({"peer":"joined"})";
constexpr std::string_view left = R"({"peer":"left"})";
// A message is first read into this much room, which doubles as more of it arrives; an idle side
// holds nothing.
constexpr std::size_t firstPiece = 1024;
constexpr std::size_t largestPiece = 64 * 1024;
// The first byte of a sealed frame: a host sends one only once its exchange with the guest worked.
constexpr char sealedFrame = 0;
// Sides waiting for room in the budget that go on each time some is given back.
constexpr std::size_t resumedAtOnce = 16;
// Freed message bytes stay with the allocator for reuse, which after a flood would keep the server
// at its flooded size for good. Once the relay holds nothing again after holding this much, they
// go back to the system.
constexpr std::size_t givenBackAfter = 8 * 1024 * 1024;
constexpr double minute = 60;

using Bytes = std::vector<char>;

bool isRoomName(const std::string& room)
{
    return room.size() == 4 && room.find_first_not_of(TarvikPairingCode::alphabet) == std::string::npos;
}

} // namespace

class LinkRooms::Side : public std::enable_shared_from_this<Side> {
public:
    Side(std::shared_ptr<State> state, std::string room, TarvikLinkRole role, std::string client,
         beast::tcp_stream stream)
        : m_state(std::move(state)),
          m_room(std::move(room)),
          m_role(role),
          m_client(std::move(client)),
          m_socket(std::move(stream)),
          m_writeTimer(m_socket.get_executor())
    {}

    const std::string& room() const { return m_room; }
    TarvikLinkRole role() const { return m_role; }
    const std::string& client() const { return m_client; }
    bool isOpen() const { return m_open; }
    void setOpen() { m_open = true; }

    void accept(web::request<web::string_body> request);
    // Queues a message for this side's client, from any thread. Its bytes are in the budget
    // already and are given back once written.
    void deliver(Bytes payload, bool binary)
    {
        asio::post(m_socket.get_executor(), [self = shared_from_this(), payload = std::move(payload),
                                             binary]() mutable { self->queue(std::move(payload), binary); });
    }
    // Closes this side with `reason`, from any thread.
    void evict(websocket::close_reason reason)
    {
        asio::post(m_socket.get_executor(), [self = shared_from_this(), reason] { self->closeWith(reason); });
    }
    // Reads on once the budget has room again, from any thread.
    void resume()
    {
        asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->readMore(); });
    }

private:
    void readMore();
    void messageDone();
    void leave();
    // Gives back the bytes this side holds that no operation under way still uses.
    void release();
    void queue(Bytes payload, bool binary);
    void writeNext();
    void closeWith(const websocket::close_reason& reason);

    struct Outgoing {
        Bytes payload;
        bool binary;
    };

    std::shared_ptr<State> m_state;
    std::string m_room;
    TarvikLinkRole m_role;
    std::string m_client;
    websocket::stream<beast::tcp_stream> m_socket;
    asio::steady_timer m_writeTimer;
    // The message being read, its capacity counted in the budget.
    Bytes m_message;
    std::deque<Outgoing> m_outgoing;
    std::size_t m_queuedBytes = 0;
    bool m_reading = false;
    bool m_writing = false;
    bool m_closing = false;
    bool m_gone = false;
    std::atomic<bool> m_open = false;
};

struct LinkRooms::State {
    struct Room {
        std::shared_ptr<Side> host;
        std::shared_ptr<Side> guest;
        // When the host first spoke to the guest now in the room, and whether it has sent that
        // guest a sealed frame, which it does only once their exchange worked.
        std::optional<double> hostSpokeAt;
        bool guestProven = false;
        std::shared_ptr<Side>& side(TarvikLinkRole role) { return role == TarvikLinkRole::host ? host : guest; }
        void newGuest()
        {
            hostSpokeAt.reset();
            guestProven = false;
        }
    };
    struct Client {
        std::size_t sides = 0;
        // The times of its joins in the last minute, oldest first.
        std::deque<double> joins;
    };

    Limits limits;
    const Clock* clock;
    HttpServer::Log log;
    mutable std::mutex mutex;
    std::map<std::string, Room> rooms;
    std::map<std::string, Client> clients;
    std::size_t clientsAfterSweep = 0;

    mutable std::mutex budgetMutex;
    // Told each time bytes are given back.
    mutable std::condition_variable budgetGiven;
    std::size_t held = 0;
    // The most held since memory was last given back to the system.
    std::size_t heldPeak = 0;
    std::deque<std::weak_ptr<Side>> waiting;

    double now() const { return clock->now().unixSeconds(); }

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

    // Takes `bytes` from the budget; when it has no room, `side` waits for some and false is
    // returned.
    bool takeOrWait(std::size_t bytes, const std::shared_ptr<Side>& side)
    {
        std::lock_guard lock(budgetMutex);
        if (held + bytes <= limits.heldBytes) {
            held += bytes;
            heldPeak = std::max(heldPeak, held);
            return true;
        }
        if (side)
            waiting.push_back(side);
        return false;
    }
    // A notice of the relay's own, counted like any message.
    Bytes notice(std::string_view text)
    {
        Bytes bytes(text.begin(), text.end());
        std::lock_guard lock(budgetMutex);
        held += bytes.capacity();
        heldPeak = std::max(heldPeak, held);
        return bytes;
    }
    void give(std::size_t bytes)
    {
        if (bytes == 0)
            return;
        std::vector<std::shared_ptr<Side>> resumed;
        bool giveBack = false;
        {
            std::lock_guard lock(budgetMutex);
            held -= bytes;
            budgetGiven.notify_all();
            giveBack = held == 0 && heldPeak >= givenBackAfter;
            if (giveBack)
                heldPeak = 0;
            while (!waiting.empty() && resumed.size() < resumedAtOnce && held + firstPiece <= limits.heldBytes) {
                if (auto side = waiting.front().lock())
                    resumed.push_back(std::move(side));
                waiting.pop_front();
            }
        }
        for (const auto& side : resumed)
            side->resume();
        if (giveBack)
            malloc_trim(0);
    }

    // A guest the host spoke to that has had the time of an exchange and was sent no sealed frame
    // failed its exchange: it makes way for the next guest.
    bool guestFailed(const Room& room) const
    {
        return room.guest && !room.guestProven && room.hostSpokeAt &&
               now() - *room.hostSpokeAt >= static_cast<double>(limits.exchangeTime.count());
    }

    // The record of `address`, its joins of more than a minute ago forgotten. Under the lock.
    Client& client(const std::string& address)
    {
        if (clients.size() > std::max<std::size_t>(1024, 2 * clientsAfterSweep)) {
            const double since = now() - minute;
            std::erase_if(clients, [&](const auto& entry) {
                return entry.second.sides == 0 && (entry.second.joins.empty() || entry.second.joins.back() < since);
            });
            clientsAfterSweep = clients.size();
        }
        Client& record = clients[address];
        while (!record.joins.empty() && record.joins.front() < now() - minute)
            record.joins.pop_front();
        return record;
    }

    // Passes a message of `side` on: the other side of its room while that one is open. A host
    // speaking to its guest is noted.
    std::shared_ptr<Side> passOn(const Side& side, const Bytes& payload, bool binary)
    {
        std::lock_guard lock(mutex);
        const auto found = rooms.find(side.room());
        if (found == rooms.end())
            return nullptr;
        Room& room = found->second;
        auto other = room.side(side.role() == TarvikLinkRole::host ? TarvikLinkRole::guest : TarvikLinkRole::host);
        if (!other || !other->isOpen())
            return nullptr;
        if (side.role() == TarvikLinkRole::host) {
            if (!room.hostSpokeAt)
                room.hostSpokeAt = now();
            room.guestProven = room.guestProven || (binary && !payload.empty() && payload.front() == sealedFrame);
        }
        return other;
    }

    // Opens `side`; the host of its room when the other side is open too, to be told that a guest
    // joined. Under the lock, so that of two sides opening at the same moment exactly one finds
    // the other, and the host is told once: told twice, it would start its exchange twice.
    std::shared_ptr<Side> open(Side& side)
    {
        std::lock_guard lock(mutex);
        side.setOpen();
        const auto found = rooms.find(side.room());
        if (found == rooms.end() || !found->second.host || !found->second.guest)
            return nullptr;
        Room& room = found->second;
        return room.host->isOpen() && room.guest->isOpen() ? room.host : nullptr;
    }

    // Takes `side` out of its room; the other side when it is to hear that this one left. A guest
    // hears of its host only once the host has spoken to it.
    std::shared_ptr<Side> remove(const Side& side, bool wasOpen)
    {
        std::lock_guard lock(mutex);
        if (const auto record = clients.find(side.client()); record != clients.end() && record->second.sides > 0)
            --record->second.sides;
        const auto found = rooms.find(side.room());
        if (found == rooms.end())
            return nullptr;
        Room& room = found->second;
        auto& held = room.side(side.role());
        if (held.get() != &side)
            return nullptr;
        held.reset();
        std::shared_ptr<Side> told;
        const auto& other = room.side(side.role() == TarvikLinkRole::host ? TarvikLinkRole::guest
                                                                          : TarvikLinkRole::host);
        if (wasOpen && other && other->isOpen() && (side.role() == TarvikLinkRole::guest || room.hostSpokeAt))
            told = other;
        room.newGuest();
        if (!room.host && !room.guest)
            rooms.erase(found);
        return told;
    }
};

void LinkRooms::Side::accept(web::request<web::string_body> request)
{
    m_socket.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    m_socket.read_message_max(m_state->limits.messageBytes);
    m_socket.async_accept(request, [self = shared_from_this()](error_code error) {
        if (error)
            return self->leave();
        if (auto host = self->m_state->open(*self))
            host->deliver(self->m_state->notice(joined), false);
        self->readMore();
    });
}

void LinkRooms::Side::readMore()
{
    if (m_gone || m_closing || m_reading)
        return;
    if (m_message.size() == m_message.capacity()) {
        const std::size_t grown = m_message.capacity() == 0
                                      ? firstPiece
                                      : std::min(m_message.capacity() * 2, m_state->limits.messageBytes + firstPiece);
        const std::size_t more = grown - m_message.capacity();
        // Between messages a side waits for room; in the middle of one, waiting could hold the
        // budget for good, so the side is closed.
        if (m_message.empty()) {
            if (!m_state->takeOrWait(more, shared_from_this()))
                return;
        } else if (more == 0 || !m_state->takeOrWait(more, nullptr)) {
            return closeWith({websocket::close_code::policy_error, "The relay holds too much; send again shortly."});
        }
        m_message.reserve(grown);
    }
    const std::size_t before = m_message.size();
    const std::size_t room = std::min(m_message.capacity() - before, largestPiece);
    m_message.resize(before + room);
    m_reading = true;
    m_socket.async_read_some(asio::buffer(m_message.data() + before, room),
                             [self = shared_from_this(), before](error_code error, std::size_t count) {
                                 self->m_reading = false;
                                 self->m_message.resize(before + count);
                                 if (error || self->m_gone)
                                     return self->leave();
                                 if (self->m_socket.is_message_done())
                                     return self->messageDone();
                                 self->readMore();
                             });
}

void LinkRooms::Side::messageDone()
{
    Bytes payload = std::exchange(m_message, Bytes());
    const bool binary = m_socket.got_binary();
    // A small message keeps only its own size while it waits, not the room read for it.
    if (payload.size() <= largestPiece && payload.capacity() - payload.size() > firstPiece) {
        const std::size_t before = payload.capacity();
        payload.shrink_to_fit();
        m_state->give(before - payload.capacity());
    }
    // Passed on unread; with nobody on the other side it is dropped, and the two sides start
    // their exchange afresh when the other one joins.
    if (auto other = m_state->passOn(*this, payload, binary))
        other->deliver(std::move(payload), binary);
    else
        m_state->give(payload.capacity());
    readMore();
}

void LinkRooms::Side::leave()
{
    if (!m_gone) {
        m_gone = true;
        const bool wasOpen = m_open.exchange(false);
        if (auto other = m_state->remove(*this, wasOpen))
            other->deliver(m_state->notice(left), false);
        m_writeTimer.cancel();
        error_code ignored;
        beast::get_lowest_layer(m_socket).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(m_socket).close();
    }
    release();
}

void LinkRooms::Side::release()
{
    std::size_t freed = 0;
    if (!m_reading) {
        freed += m_message.capacity();
        m_message = Bytes();
    }
    const std::size_t inFlight = m_writing ? 1 : 0;
    while (m_outgoing.size() > inFlight) {
        const std::size_t size = m_outgoing.back().payload.capacity();
        m_queuedBytes -= size;
        freed += size;
        m_outgoing.pop_back();
    }
    m_state->give(freed);
}

void LinkRooms::Side::queue(Bytes payload, bool binary)
{
    const std::size_t size = payload.capacity();
    if (m_gone)
        return m_state->give(size);
    if (m_queuedBytes + size > m_state->limits.queuedBytes) {
        if (m_state->log)
            m_state->log("GET " + std::string(path) + ": a side that does not read was cut off");
        m_state->give(size);
        return leave();
    }
    m_queuedBytes += size;
    m_outgoing.push_back({std::move(payload), binary});
    writeNext();
}

void LinkRooms::Side::writeNext()
{
    if (m_writing || m_closing || m_gone || m_outgoing.empty() || !m_open)
        return;
    m_writing = true;
    m_socket.binary(m_outgoing.front().binary);
    // A side that takes nothing for this long holds its bytes for nobody.
    m_writeTimer.expires_after(m_state->limits.writeTimeout);
    m_writeTimer.async_wait([self = shared_from_this()](error_code error) {
        if (error || !self->m_writing)
            return;
        if (self->m_state->log)
            self->m_state->log("GET " + std::string(path) + ": a side that stopped reading was cut off");
        self->leave();
    });
    m_socket.async_write(asio::buffer(m_outgoing.front().payload),
                         [self = shared_from_this()](error_code error, std::size_t) {
                             self->m_writing = false;
                             self->m_writeTimer.cancel();
                             const std::size_t size = self->m_outgoing.front().payload.capacity();
                             self->m_queuedBytes -= size;
                             self->m_outgoing.pop_front();
                             self->m_state->give(size);
                             if (error || self->m_gone)
                                 return self->leave();
                             self->writeNext();
                         });
}

void LinkRooms::Side::closeWith(const websocket::close_reason& reason)
{
    if (m_gone || m_closing)
        return;
    // A close is written like a message: with one under way, the connection is simply ended.
    if (m_writing || !m_open)
        return leave();
    m_closing = true;
    m_socket.async_close(reason, [self = shared_from_this()](error_code) { self->leave(); });
}

LinkRooms::LinkRooms(Limits limits, const Clock& clock, HttpServer::Log log) : m_state(std::make_shared<State>())
{
    m_state->limits = limits;
    m_state->clock = &clock;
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

std::size_t LinkRooms::heldBytes() const
{
    std::lock_guard lock(m_state->budgetMutex);
    return m_state->held;
}

std::size_t LinkRooms::heldBytesOnceAtMost(std::size_t bytes, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_state->budgetMutex);
    m_state->budgetGiven.wait_for(lock, limit, [&] { return m_state->held <= bytes; });
    return m_state->held;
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
                error_code unknown;
                const std::string client = clientKeyOf(
                    upgrade->stream.socket().remote_endpoint(unknown).address().to_string());

                std::shared_ptr<Side> side;
                std::shared_ptr<Side> replaced;
                std::shared_ptr<Side> toldOfReplacement;
                std::optional<std::pair<web::status, std::string>> refusal;
                {
                    std::lock_guard lock(state->mutex);
                    State::Client& record = state->client(client);
                    const auto& limits = state->limits;
                    const bool joinedTooOften = record.joins.size() >= limits.joinsPerMinute;
                    if (!joinedTooOften)
                        record.joins.push_back(state->now());
                    if (joinedTooOften) {
                        refusal = {web::status::too_many_requests,
                                   "This address joined link rooms " + std::to_string(limits.joinsPerMinute) +
                                       " times in the last minute, as often as it may. Try again in a minute."};
                    } else if (record.sides >= limits.sidesPerClient) {
                        refusal = {web::status::too_many_requests,
                                   "This address holds " + std::to_string(limits.sidesPerClient) +
                                       " sides of link rooms, as many as it may. Leave one before joining another."};
                    } else if (!state->rooms.contains(room) && state->rooms.size() >= limits.rooms) {
                        refusal = {web::status::service_unavailable, "The relay is full. Try again later."};
                    } else {
                        State::Room& held = state->rooms[room];
                        auto& seat = held.side(*role);
                        if (seat && *role == TarvikLinkRole::guest && state->guestFailed(held)) {
                            replaced = std::exchange(seat, nullptr);
                            if (held.host && held.host->isOpen() && replaced->isOpen())
                                toldOfReplacement = held.host;
                            held.newGuest();
                        }
                        if (seat) {
                            refusal = {web::status::conflict, "That side of the room is taken."};
                        } else {
                            seat = std::make_shared<Side>(state, room, *role, client, std::move(upgrade->stream));
                            side = seat;
                            ++record.sides;
                        }
                    }
                }
                if (refusal)
                    return state->refuse(upgrade, refusal->first, refusal->second);
                // The host hears that the failed guest left before it hears of the new one.
                if (toldOfReplacement)
                    toldOfReplacement->deliver(state->notice(left), false);
                if (replaced)
                    replaced->evict({websocket::close_code::policy_error,
                                     "Another guest took this room after this one's exchange failed."});
                side->accept(std::move(upgrade->request));
            }};
}

} // namespace tarvik::backend
