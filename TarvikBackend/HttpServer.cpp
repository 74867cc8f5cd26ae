#include "TarvikBackend/HttpServer.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "TarvikBackend/AsioNames.hpp"
#include "TarvikBackend/ServerUpgrade.hpp"

#include <boost/beast/websocket/rfc6455.hpp>

#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <atomic>
#include <deque>
#include <dirent.h>
#include <map>
#include <mutex>
#include <optional>

namespace tarvik::backend {

std::size_t connectionsWithinDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 16;
    std::size_t open = 0;
    if (DIR* descriptors = opendir("/proc/self/fd")) {
        while (readdir(descriptors))
            ++open;
        closedir(descriptors);
    }
    constexpr std::size_t spare = 32;
    const auto limitCount = static_cast<std::size_t>(limit.rlim_cur);
    return limitCount > open + spare + 16 ? (limitCount - open - spare) / 2 : 8;
}

namespace {

// A CR, LF or NUL in a header would end it early and let whatever follows be read as headers or
// a body of the server's own, whichever route put it there.
bool safeHeaders(const std::vector<http::Header>& headers)
{
    const auto safe = [](const std::string& text) {
        return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    };
    return std::all_of(headers.begin(), headers.end(),
                       [&](const http::Header& header) { return safe(header.name) && safe(header.value); });
}

std::string_view pathOf(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

} // namespace

// Named rather than anonymous: the listener, a member of the public class, holds these.
namespace serving {

// How long accepting pauses when the process has no descriptor left.
constexpr std::chrono::milliseconds descriptorBackOff{100};

class Session;

class Connections;

// The bytes of one answer on their way to the client, given back to the budget when the answer is
// written or its connection fails.
class HeldAnswer {
public:
    HeldAnswer(std::shared_ptr<Connections> connections, std::size_t bytes)
        : m_connections(std::move(connections)), m_bytes(bytes)
    {}
    ~HeldAnswer();
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

private:
    std::shared_ptr<Connections> m_connections;
    std::size_t m_bytes;
};

// The open connections, oldest first, so the server can stay under its descriptor limit; and the
// bytes of the answers they hold for their clients, within one budget, so that clients that do not
// read cannot make the server hold their answers without end.
class Connections : public std::enable_shared_from_this<Connections> {
public:
    Connections(std::size_t most, std::size_t answerBudget, std::function<void()> onEnded)
        : m_most(most), m_answerBudget(answerBudget), m_onEnded(std::move(onEnded))
    {}

    // Nothing when the answer does not fit in what the budget has left.
    std::shared_ptr<HeldAnswer> hold(std::size_t bytes)
    {
        {
            std::lock_guard lock(m_mutex);
            if (bytes > m_answerBudget - m_answersHeld)
                return nullptr;
            m_answersHeld += bytes;
        }
        return std::make_shared<HeldAnswer>(shared_from_this(), bytes);
    }
    void release(std::size_t bytes)
    {
        std::lock_guard lock(m_mutex);
        m_answersHeld -= bytes;
    }

    std::uint64_t add(const std::shared_ptr<Session>& session)
    {
        std::lock_guard lock(m_mutex);
        m_open.emplace(m_next, session);
        return m_next++;
    }
    void remove(std::uint64_t id)
    {
        {
            std::lock_guard lock(m_mutex);
            m_open.erase(id);
        }
        m_onEnded();
    }
    bool full() const
    {
        std::lock_guard lock(m_mutex);
        return m_open.size() >= m_most;
    }
    // Closes the oldest connection that waits for a request; false when every one is busy.
    bool closeOldestIdle();

private:
    std::size_t m_most;
    std::size_t m_answerBudget;
    std::size_t m_answersHeld = 0;
    std::function<void()> m_onEnded;
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, std::weak_ptr<Session>> m_open;
    std::uint64_t m_next = 0;
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const ServerLimits& limits, const HttpServer::Handler& handler,
            const HttpServer::Log& log, const Upgrades& upgrades, std::shared_ptr<Connections> connections)
        : m_stream(std::move(socket)),
          // Bounds every part of a request that is held before it is parsed: the head, and the
          // size lines and extensions of chunks, which no other limit covers.
          m_buffer(limits.maxHeaderBytes + 8192),
          m_limits(limits),
          m_handler(handler),
          m_log(log),
          m_upgrades(upgrades),
          m_connections(std::move(connections))
    {}
    ~Session()
    {
        if (m_connections)
            m_connections->remove(m_id);
    }

    void start()
    {
        m_id = m_connections->add(shared_from_this());
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readRequest(); });
    }

    bool idle() const { return m_idle; }
    void closeIdle()
    {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] {
            if (!self->m_idle)
                return;
            error_code ignored;
            self->m_stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
            self->m_stream.close();
        });
    }

    void respond(ServerResponse response)
    {
        if (!safeHeaders(response.headers))
            response = refusedHeaders();
        auto held = m_connections->hold(response.body.size());
        if (!held) {
            if (m_log)
                m_log("An answer of " + std::to_string(response.body.size()) +
                      " bytes was refused: the answers not yet taken by their clients fill the server's budget.");
            m_keepAlive = false;
            response = ServerResponse::error(503, "The server is busy sending other answers. Try again shortly.");
            response.headers.push_back({"Retry-After", "5"});
        }
        auto message = std::make_shared<web::response<web::string_body>>();
        message->version(11);
        message->result(static_cast<unsigned>(response.status));
        for (const http::Header& header : response.headers)
            message->set(header.name, header.value);
        message->keep_alive(m_keepAlive);
        message->body() = std::move(response.body);
        message->prepare_payload();
        enqueue(
            [this, message, held = std::move(held)](auto done) {
                m_stream.expires_after(m_limits.writeTimeout);
                web::async_write(m_stream, *message, std::move(done));
            },
            finishing());
    }

    void beginStream(int status, std::vector<http::Header> headers)
    {
        if (!safeHeaders(headers)) {
            m_streamRefused = true;
            return respond(refusedHeaders());
        }
        auto message = std::make_shared<web::response<web::empty_body>>();
        message->version(11);
        message->result(static_cast<unsigned>(status));
        for (const http::Header& header : headers)
            message->set(header.name, header.value);
        message->set(web::field::cache_control, "no-cache");
        message->keep_alive(m_keepAlive);
        message->chunked(true);
        auto serializer = std::make_shared<web::response_serializer<web::empty_body>>(*message);
        enqueue(
            [this, message, serializer](auto done) {
                m_stream.expires_after(m_limits.writeTimeout);
                web::async_write_header(m_stream, *serializer, std::move(done));
            },
            {});
    }

    void write(std::string piece, std::function<void(bool)> written)
    {
        if (m_streamRefused) {
            if (written)
                written(false);
            return;
        }
        auto data = std::make_shared<std::string>(std::move(piece));
        enqueue(
            [this, data](auto done) {
                m_stream.expires_after(m_limits.writeTimeout);
                asio::async_write(m_stream, web::make_chunk(asio::buffer(*data)), std::move(done));
            },
            std::move(written));
    }

    void endStream()
    {
        if (m_streamRefused)
            return;
        enqueue(
            [this](auto done) {
                m_stream.expires_after(m_limits.writeTimeout);
                asio::async_write(m_stream, web::make_chunk_last(), std::move(done));
            },
            finishing());
    }

    void whenClientGone(std::function<void()> gone)
    {
        if (m_answered)
            return;
        if (m_clientGone)
            return gone();
        m_onClientGone.push_back(std::move(gone));
    }

    asio::any_io_executor executor() { return m_stream.get_executor(); }

private:
    using Completion = std::function<void(error_code, std::size_t)>;
    struct Outgoing {
        std::function<void(Completion)> start;
        std::function<void(bool ok)> done;
    };

    void readRequest()
    {
        m_idle = true;
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_limits.maxHeaderBytes));
        // The largest of the limits while the head is read: a length above it is refused there,
        // and the route's own limit is applied once the path is known.
        std::size_t largest = m_limits.maxBodyBytes;
        for (const auto& [path, limit] : m_limits.largerBodies)
            largest = std::max(largest, limit);
        m_parser->body_limit(largest);
        m_stream.expires_after(m_limits.readTimeout);
        web::async_read_header(m_stream, m_buffer, *m_parser,
                               [self = shared_from_this()](error_code error, std::size_t) { self->onHeader(error); });
    }

    void onHeader(error_code error)
    {
        m_idle = false;
        if (error)
            return refuse(error);
        const auto& request = m_parser->get();
        // Any coding but chunked alone would leave the body's length to a guess that another
        // server on the way may guess differently.
        if (request.count(web::field::transfer_encoding) > 1 ||
            (request.count(web::field::transfer_encoding) == 1 &&
             (!beast::iequals(request[web::field::transfer_encoding], "chunked") ||
              request.count(web::field::content_length) > 0)))
            return refuseAndClose(400, "Only the chunked transfer coding is taken, without a Content-Length.");
        const std::size_t bodyLimit = bodyLimitFor(pathOf({request.target().data(), request.target().size()}));
        if (m_parser->content_length() && *m_parser->content_length() > bodyLimit)
            return refuse(web::error::body_limit);
        m_parser->body_limit(bodyLimit);
        if (beast::iequals(request[web::field::expect], "100-continue")) {
            auto interim = std::make_shared<web::response<web::empty_body>>(web::status::continue_, 11);
            web::async_write(m_stream, *interim, [self = shared_from_this(), interim](error_code error, std::size_t) {
                if (error)
                    return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    std::size_t bodyLimitFor(std::string_view path) const
    {
        for (const auto& [larger, limit] : m_limits.largerBodies) {
            if (path == larger)
                return limit;
        }
        return m_limits.maxBodyBytes;
    }

    void readBody()
    {
        web::async_read(m_stream, m_buffer, *m_parser,
                        [self = shared_from_this()](error_code error, std::size_t) { self->onRequest(error); });
    }

    void refuse(error_code error)
    {
        // A client that went away or ran out of time gets no answer; one that broke a limit or
        // the protocol is told why before the connection closes.
        if (error == web::error::body_limit)
            return refuseAndClose(413, "The request body is too large.");
        if (error == web::error::header_limit)
            return refuseAndClose(431, "The request headers are too large.");
        if (error == web::error::buffer_overflow)
            return refuseAndClose(400, "A line of the request is too long.");
        if (error.category() == web::make_error_code(web::error::bad_target).category() &&
            error != web::error::end_of_stream && error != web::error::partial_message)
            return refuseAndClose(400, "The request is not well-formed HTTP.");
        close();
    }

    ServerResponse refusedHeaders()
    {
        if (m_log)
            m_log("An answer held a CR, LF or NUL in a header and was replaced by a refusal.");
        m_keepAlive = false;
        return ServerResponse::error(500, "The server failed to answer this request.");
    }

    void refuseAndClose(int status, const std::string& message)
    {
        if (m_log) {
            std::string route = "a request";
            if (m_parser && m_parser->is_header_done()) {
                const auto target = m_parser->get().target();
                route = std::string(m_parser->get().method_string()) + " " +
                        std::string(target.substr(0, target.find('?')));
            }
            m_log(route + ": " + std::to_string(status) + " " + message);
        }
        m_keepAlive = false;
        m_refused = true;
        respond(ServerResponse::error(status, message));
    }

    void onRequest(error_code error)
    {
        if (error)
            return refuse(error);
        m_stream.expires_never();
        auto message = m_parser->release();
        if (m_upgrades.handler && beast::websocket::is_upgrade(message) &&
            message.target().substr(0, message.target().find('?')) == m_upgrades.path) {
            m_upgrades.handler(std::make_shared<ServerUpgrade>(std::move(message), std::move(m_stream)));
            return;
        }
        m_keepAlive = message.keep_alive();
        ServerRequest request;
        request.method = std::string(message.method_string());
        const std::string_view target(message.target().data(), message.target().size());
        const auto question = target.find('?');
        request.path = std::string(target.substr(0, question));
        if (question != std::string_view::npos)
            request.query = formItems(target.substr(question + 1));
        for (const auto& field : message)
            request.headers.push_back({std::string(field.name_string()), std::string(field.value())});
        request.body = std::move(message.body());
        error_code ignored;
        request.clientAddress = clientKeyOf(m_stream.socket().remote_endpoint(ignored).address().to_string());
        m_answered = false;
        m_clientGone = false;
        m_onClientGone.clear();
        watchForLeaving(++m_requestNumber);
        m_handler(std::move(request), makeResponder());
    }

    // While a request is being answered, a client that closes its connection is noticed at once,
    // not only at the next write, so that slow work for it (a provider call) stops.
    void watchForLeaving(std::uint64_t request)
    {
        m_stream.socket().async_wait(tcp::socket::wait_read, [self = shared_from_this(), request](error_code error) {
            if (error == asio::error::operation_aborted || request != self->m_requestNumber || self->m_answered)
                return;
            char byte;
            const auto peeked = ::recv(self->m_stream.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            // More bytes are a next request sent early: the client is still there.
            if (!error && peeked > 0)
                return;
            if (!error && peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return self->watchForLeaving(request);
            self->m_clientGone = true;
            for (auto& gone : std::exchange(self->m_onClientGone, {}))
                gone();
        });
    }

    ResponderPointer makeResponder();
    std::uint64_t m_id = 0;
    std::atomic<bool> m_idle = false;

    void enqueue(std::function<void(Completion)> start, std::function<void(bool)> done)
    {
        m_queue.push_back({std::move(start), std::move(done)});
        if (!m_writing)
            writeNext();
    }

    void writeNext()
    {
        if (m_queue.empty() || m_broken) {
            m_writing = false;
            while (!m_queue.empty()) {
                auto item = std::move(m_queue.front());
                m_queue.pop_front();
                if (item.done)
                    item.done(false);
            }
            return;
        }
        m_writing = true;
        m_queue.front().start([self = shared_from_this()](error_code error, std::size_t) {
            auto item = std::move(self->m_queue.front());
            self->m_queue.pop_front();
            if (error)
                self->m_broken = true;
            if (item.done)
                item.done(!error);
            self->writeNext();
        });
    }

    // What runs once an answer is written. It holds the session weakly: the queue that keeps it
    // belongs to the session, and a strong hold would keep a session whose server stopped mid-write
    // alive for good.
    std::function<void(bool)> finishing()
    {
        return [weak = weak_from_this()](bool ok) {
            if (auto self = weak.lock())
                self->finishAnswer(ok);
        };
    }

    void finishAnswer(bool ok)
    {
        m_answered = true;
        m_onClientGone.clear();
        m_stream.expires_never();
        if (ok && m_keepAlive)
            return readRequest();
        close();
    }

    void close()
    {
        error_code ignored;
        m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        if (m_refused)
            return drainThenClose();
        m_stream.close();
    }

    // A refused client may still be sending; closing with its bytes unread would reset the
    // connection and lose the answer, so they are read and dropped until it stops.
    void drainThenClose()
    {
        m_stream.expires_after(m_limits.readTimeout);
        m_stream.async_read_some(asio::buffer(m_drain), [self = shared_from_this()](error_code error, std::size_t) {
            if (error)
                return self->m_stream.close();
            self->drainThenClose();
        });
    }

    beast::tcp_stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<web::request_parser<web::string_body>> m_parser;
    ServerLimits m_limits;
    HttpServer::Handler m_handler;
    HttpServer::Log m_log;
    Upgrades m_upgrades;
    std::shared_ptr<Connections> m_connections;
    std::deque<Outgoing> m_queue;
    bool m_writing = false;
    bool m_broken = false;
    bool m_keepAlive = false;
    bool m_refused = false;
    bool m_streamRefused = false;
    // The request being answered, so that a watch left from an earlier one ignores the next.
    std::uint64_t m_requestNumber = 0;
    bool m_answered = true;
    bool m_clientGone = false;
    std::vector<std::function<void()>> m_onClientGone;
    char m_drain[4096];
};

// Hands every call over to the connection's strand, whichever thread it comes from; a call made on
// that strand already runs at once.
class SessionResponder final : public Responder {
public:
    explicit SessionResponder(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    void respond(ServerResponse response) override
    {
        onStrand([response = std::move(response)](Session& session) mutable { session.respond(std::move(response)); });
    }
    void beginStream(int status, std::vector<http::Header> headers) override
    {
        onStrand([status, headers = std::move(headers)](Session& session) mutable {
            session.beginStream(status, std::move(headers));
        });
    }
    void write(std::string piece, std::function<void(bool)> written) override
    {
        onStrand([piece = std::move(piece), written = std::move(written)](Session& session) mutable {
            session.write(std::move(piece), std::move(written));
        });
    }
    void endStream() override
    {
        onStrand([](Session& session) { session.endStream(); });
    }
    void whenClientGone(std::function<void()> gone) override
    {
        onStrand([gone = std::move(gone)](Session& session) mutable { session.whenClientGone(std::move(gone)); });
    }
    asio::any_io_executor executor() override { return m_session->executor(); }

private:
    template <class Work>
    void onStrand(Work work)
    {
        asio::dispatch(m_session->executor(),
                       [session = m_session, work = std::move(work)]() mutable { work(*session); });
    }
    std::shared_ptr<Session> m_session;
};

ResponderPointer Session::makeResponder()
{
    return std::make_shared<SessionResponder>(shared_from_this());
}

HeldAnswer::~HeldAnswer()
{
    m_connections->release(m_bytes);
}

bool Connections::closeOldestIdle()
{
    // The sessions looked at are let go only after the lock: the last hold on one ends it, and
    // its end takes the lock.
    std::vector<std::shared_ptr<Session>> seen;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, weak] : m_open) {
            if (auto session = weak.lock()) {
                seen.push_back(std::move(session));
                if (seen.back()->idle())
                    break;
            }
        }
    }
    if (seen.empty() || !seen.back()->idle())
        return false;
    seen.back()->closeIdle();
    return true;
}

} // namespace serving

using serving::Connections;
using serving::descriptorBackOff;
using serving::Session;

class HttpServer::Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& context, ServerLimits limits, Handler handler, Log log, Upgrades upgrades)
        : m_context(context),
          m_acceptor(asio::make_strand(context)),
          m_backOff(m_acceptor.get_executor()),
          m_limits(limits),
          m_handler(std::move(handler)),
          m_log(std::move(log)),
          m_upgrades(std::move(upgrades))
    {}

    std::uint16_t open(const std::string& host, std::uint16_t port)
    {
        // Sessions tell the listener when they end, so that a paused accept goes on.
        m_connections = std::make_shared<Connections>(
            m_limits.maxConnections, m_limits.answerBytesInFlight, [weak = weak_from_this()] {
                if (auto self = weak.lock())
                    asio::post(self->m_acceptor.get_executor(), [self] { self->resume(); });
            });
        error_code error;
        const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, error);
        if (error)
            throw std::runtime_error("\"" + host + "\" is not a numeric address to listen on.");
        const tcp::endpoint endpoint(address, port);
        m_acceptor.open(endpoint.protocol(), error);
        if (!error)
            m_acceptor.set_option(asio::socket_base::reuse_address(true), error);
        if (!error)
            m_acceptor.bind(endpoint, error);
        if (!error)
            m_acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (error)
            throw std::runtime_error("Could not listen on " + host + ":" + std::to_string(port) + ": " +
                                     error.message());
        return m_acceptor.local_endpoint().port();
    }

    void accept()
    {
        if (!m_acceptor.is_open())
            return;
        // At the cap the oldest idle connection makes room; with none idle, new clients wait in
        // the queue of the listening socket until a connection ends.
        if (m_connections->full()) {
            m_paused = true;
            m_connections->closeOldestIdle();
            return;
        }
        m_acceptor.async_accept(asio::make_strand(m_context),
                                [self = shared_from_this()](error_code error, tcp::socket socket) {
                                    if (error == asio::error::no_descriptors || error.value() == ENFILE ||
                                        error == asio::error::no_memory || error == asio::error::no_buffer_space)
                                        return self->backOff(error);
                                    // Events are small and must leave at once, not wait for the previous one's acknowledgement.
                                    if (!error)
                                        socket.set_option(tcp::no_delay(true), error);
                                    if (!error)
                                        std::make_shared<Session>(std::move(socket), self->m_limits, self->m_handler,
                                                                  self->m_log, self->m_upgrades, self->m_connections)
                                            ->start();
                                    self->accept();
                                });
    }

    void close()
    {
        asio::post(m_acceptor.get_executor(), [self = shared_from_this()] {
            error_code ignored;
            self->m_acceptor.close(ignored);
            self->m_backOff.cancel();
        });
    }

private:
    void resume()
    {
        if (!m_paused)
            return;
        m_paused = false;
        accept();
    }

    // Out of descriptors: trying again at once would only spin, so an idle connection is let go
    // and accepting waits a moment.
    void backOff(error_code error)
    {
        if (m_log)
            m_log("Accepting connections failed (" + error.message() +
                  "); closing idle ones and trying again shortly.");
        m_connections->closeOldestIdle();
        m_backOff.expires_after(descriptorBackOff);
        m_backOff.async_wait([self = shared_from_this()](error_code error) {
            if (!error)
                self->accept();
        });
    }

    asio::io_context& m_context;
    tcp::acceptor m_acceptor;
    asio::steady_timer m_backOff;
    ServerLimits m_limits;
    Handler m_handler;
    Log m_log;
    Upgrades m_upgrades;
    std::shared_ptr<Connections> m_connections;
    bool m_paused = false;
};

HttpServer::HttpServer(asio::io_context& context, const std::string& host, std::uint16_t port, ServerLimits limits,
                       Handler handler, Log log, Upgrades upgrades)
    : m_listener(std::make_shared<Listener>(context, limits, std::move(handler), std::move(log), std::move(upgrades)))
{
    m_port = m_listener->open(host, port);
    m_listener->accept();
}
HttpServer::~HttpServer()
{
    close();
}

void HttpServer::close()
{
    m_listener->close();
}

} // namespace tarvik::backend
