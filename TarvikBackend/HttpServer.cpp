#include "TarvikBackend/HttpServer.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "TarvikBackend/AsioNames.hpp"

#include <deque>
#include <optional>

namespace tarvik::backend {
namespace {

// A client that stops reading a stream for this long is given up.
constexpr std::chrono::seconds writeTimeout{60};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, const ServerLimits& limits, const HttpServer::Handler& handler)
        : m_stream(std::move(socket)), m_limits(limits), m_handler(handler)
    {}

    void start()
    {
        asio::dispatch(m_stream.get_executor(), [self = shared_from_this()] { self->readRequest(); });
    }

    void respond(ServerResponse response)
    {
        auto message = std::make_shared<web::response<web::string_body>>();
        message->version(11);
        message->result(static_cast<unsigned>(response.status));
        for (const http::Header& header : response.headers)
            message->set(header.name, header.value);
        message->keep_alive(m_keepAlive);
        message->body() = std::move(response.body);
        message->prepare_payload();
        enqueue([this, message](auto done) { web::async_write(m_stream, *message, std::move(done)); }, finishing());
    }

    void beginStream(int status, std::vector<http::Header> headers)
    {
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
                m_stream.expires_after(writeTimeout);
                web::async_write_header(m_stream, *serializer, std::move(done));
            },
            {});
    }

    void write(std::string piece, std::function<void(bool)> written)
    {
        auto data = std::make_shared<std::string>(std::move(piece));
        enqueue(
            [this, data](auto done) {
                m_stream.expires_after(writeTimeout);
                asio::async_write(m_stream, web::make_chunk(asio::buffer(*data)), std::move(done));
            },
            std::move(written));
    }

    void endStream()
    {
        enqueue(
            [this](auto done) {
                m_stream.expires_after(writeTimeout);
                asio::async_write(m_stream, web::make_chunk_last(), std::move(done));
            },
            finishing());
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
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(m_limits.maxHeaderBytes));
        m_parser->body_limit(m_limits.maxBodyBytes);
        m_stream.expires_after(m_limits.readTimeout);
        web::async_read_header(m_stream, m_buffer, *m_parser,
                               [self = shared_from_this()](error_code error, std::size_t) { self->onHeader(error); });
    }

    void onHeader(error_code error)
    {
        if (error)
            return refuse(error);
        const auto& request = m_parser->get();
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
        if (error.category() == web::make_error_code(web::error::bad_target).category() &&
            error != web::error::end_of_stream && error != web::error::partial_message)
            return refuseAndClose(400, "The request is not well-formed HTTP.");
        close();
    }

    void refuseAndClose(int status, const std::string& message)
    {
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
        m_handler(std::move(request), makeResponder());
    }

    ResponderPointer makeResponder();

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
    std::deque<Outgoing> m_queue;
    bool m_writing = false;
    bool m_broken = false;
    bool m_keepAlive = false;
    bool m_refused = false;
    char m_drain[4096];
};

// Hands every call over to the connection's strand, whichever thread it comes from.
class SessionResponder final : public Responder {
public:
    explicit SessionResponder(std::shared_ptr<Session> session) : m_session(std::move(session)) {}

    void respond(ServerResponse response) override
    {
        post([response = std::move(response)](Session& session) mutable { session.respond(std::move(response)); });
    }
    void beginStream(int status, std::vector<http::Header> headers) override
    {
        post([status, headers = std::move(headers)](Session& session) mutable {
            session.beginStream(status, std::move(headers));
        });
    }
    void write(std::string piece, std::function<void(bool)> written) override
    {
        post([piece = std::move(piece), written = std::move(written)](Session& session) mutable {
            session.write(std::move(piece), std::move(written));
        });
    }
    void endStream() override
    {
        post([](Session& session) { session.endStream(); });
    }

private:
    template <class Work>
    void post(Work work)
    {
        asio::post(m_session->executor(), [session = m_session, work = std::move(work)]() mutable { work(*session); });
    }
    std::shared_ptr<Session> m_session;
};

ResponderPointer Session::makeResponder()
{
    return std::make_shared<SessionResponder>(shared_from_this());
}

} // namespace

class HttpServer::Listener : public std::enable_shared_from_this<Listener> {
public:
    Listener(asio::io_context& context, ServerLimits limits, Handler handler)
        : m_context(context), m_acceptor(asio::make_strand(context)), m_limits(limits), m_handler(std::move(handler))
    {}

    std::uint16_t open(const std::string& host, std::uint16_t port)
    {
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
        m_acceptor.async_accept(
            asio::make_strand(m_context), [self = shared_from_this()](error_code error, tcp::socket socket) {
                // Events are small and must leave at once, not wait for the previous one's acknowledgement.
                if (!error)
                    socket.set_option(tcp::no_delay(true), error);
                if (!error)
                    std::make_shared<Session>(std::move(socket), self->m_limits, self->m_handler)->start();
                if (self->m_acceptor.is_open())
                    self->accept();
            });
    }

    void close()
    {
        asio::post(m_acceptor.get_executor(), [self = shared_from_this()] {
            error_code ignored;
            self->m_acceptor.close(ignored);
        });
    }

private:
    asio::io_context& m_context;
    tcp::acceptor m_acceptor;
    ServerLimits m_limits;
    Handler m_handler;
};

HttpServer::HttpServer(asio::io_context& context, const std::string& host, std::uint16_t port, ServerLimits limits,
                       Handler handler)
    : m_listener(std::make_shared<Listener>(context, limits, std::move(handler)))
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
