/*
 * Runs one WebSocket connection on an event loop with a thread of its own. `open` starts a chain
 * in which each step launches the next from its completion handler: name lookup, TCP connect, TLS
 * for wss, WebSocket handshake, then a read loop beside a write queue. `send` and `close` post
 * jobs to that loop, so the queue and the plain flags are touched by the network thread alone and
 * need no lock. An error in any step of the chain ends in `fail`, which reports at most once. The
 * loop returns when no operation is left, and the destructor waits for that.
 */
#include "TarvikPlatform/WebSocketClient.hpp"

#include "TarvikPlatform/Url.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <variant>

namespace tarvik {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using beast::error_code;

// Pending operations hold a shared pointer to the connection, so the stream, buffer and queue they
// use outlive them even if the client has let go.
class WebSocketClient::Connection : public std::enable_shared_from_this<Connection> {
public:
    using Plain = websocket::stream<beast::tcp_stream>;
    using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    Connection(Handlers handlers, Timeouts timeouts, std::size_t maximumMessage)
        : m_handlers(std::move(handlers)), m_timeouts(timeouts), m_maximumMessage(maximumMessage)
    {}

    void open(const std::string& text)
    {
        const auto url = Url::parse(text);
        const std::string scheme = url ? url->scheme() : "";
        if (!url || (scheme != "ws" && scheme != "wss") || url->host().empty()) {
            // Posted rather than called, so that the `closed` handler runs on the network thread
            // as for any other failure, not inside the client's constructor.
            asio::post(m_context, [self = shared_from_this()] { self->fail("bad relay address"); });
        } else {
            m_host = url->host();
            m_target = url->target();
            if (scheme == "wss") {
                // The context is set up before the stream is made, because a TLS stream copies the
                // verify mode from its context on creation.
                m_tls.set_default_verify_paths();
                m_tls.set_verify_mode(asio::ssl::verify_peer);
                m_stream.emplace<Secure>(asio::make_strand(m_context), m_tls);
            } else {
                m_stream.emplace<Plain>(asio::make_strand(m_context));
            }
            // The resolver is captured by its own handler, as destroying it would cancel the
            // lookup.
            auto resolver = std::make_shared<tcp::resolver>(m_context);
            resolver->async_resolve(
                url->host(), url->port(),
                [self = shared_from_this(), resolver](error_code error, tcp::resolver::results_type results) {
                    if (error)
                        return self->fail(error.message());
                    self->connect(results);
                });
        }
        // Started last: `run` returns as soon as it has no work, so the lookup or the failure
        // report must already be queued.
        m_thread = std::thread([self = shared_from_this()] { self->m_context.run(); });
    }

    void send(std::string payload, bool binary)
    {
        // Raw `this`: the owner joins the network thread before the connection goes, and a job left
        // on a loop that has ended must not keep the connection alive.
        asio::post(m_context, [self = this, payload = std::move(payload), binary]() mutable {
            // Before the handshake is done the message just waits here; `handshake` starts the
            // queue once the socket is open.
            self->m_outgoing.push_back({std::move(payload), binary});
            if (self->m_open)
                self->writeNext();
        });
    }

    void close()
    {
        // Set on the calling thread, not in the job below, so that completions already queued
        // ahead of the job find it and call no handler.
        m_silenced = true;
        asio::post(m_context, [self = this] {
            self->withStream([self](auto& stream) {
                // Without an open WebSocket there is nobody to send a close frame to, so the
                // socket is cut and what is pending on it ends with an error. A second call does
                // the same: `close` followed by the destructor does not wait for the rest of the
                // closing handshake.
                if (!self->m_open || self->m_closing)
                    return beast::get_lowest_layer(stream).close();
                // From here `writeNext` starts nothing more, so messages still queued are not
                // sent.
                self->m_closing = true;
                stream.async_close(websocket::close_code::going_away, [self = self->shared_from_this()](error_code) {
                    std::visit(
                        [](auto& opened) {
                            if constexpr (!std::is_same_v<std::decay_t<decltype(opened)>, std::monostate>)
                                beast::get_lowest_layer(opened).close();
                        },
                        self->m_stream);
                });
            });
        });
    }

    void join()
    {
        // The close handshake is bounded by the stream's own time-out, after which every operation
        // has ended and the loop returns.
        if (m_thread.joinable()) {
            // When a handler drops the last reference to the client, this runs on the network
            // thread, which cannot join itself. Detaching is enough, since the thread's function
            // holds the connection until the loop returns.
            if (m_thread.get_id() == std::this_thread::get_id())
                m_thread.detach();
            else
                m_thread.join();
        }
    }

private:
    template <class Work>
    void withStream(Work work)
    {
        std::visit(
            [&](auto& stream) {
                // After a refused address there is no stream, and the work is skipped.
                if constexpr (!std::is_same_v<std::decay_t<decltype(stream)>, std::monostate>)
                    work(stream);
            },
            m_stream);
    }

    void connect(const tcp::resolver::results_type& results)
    {
        withStream([&](auto& stream) {
            auto& layer = beast::get_lowest_layer(stream);
            // One deadline for the TCP connect and the TLS handshake together: with 10 seconds, a
            // connect that took 4 leaves 6 for TLS. `handshake` lifts it.
            layer.expires_after(m_timeouts.handshake);
            layer.async_connect(results, [self = shared_from_this()](error_code error, const tcp::endpoint&) {
                if (error)
                    return self->fail(error.message());
                self->secure();
            });
        });
    }

    void secure()
    {
        if (auto* secure = std::get_if<Secure>(&m_stream)) {
            // The server may choose its certificate by this name, so it has to be set before the
            // handshake begins.
            if (!SSL_set_tlsext_host_name(secure->next_layer().native_handle(), m_host.c_str()))
                return fail("bad relay address");
            // Verifying the peer only proves that the certificate's chain is valid; this also
            // requires it to be issued for `m_host`.
            secure->next_layer().set_verify_callback(asio::ssl::host_name_verification(m_host));
            secure->next_layer().async_handshake(asio::ssl::stream_base::client,
                                                 [self = shared_from_this()](error_code error) {
                                                     if (error)
                                                         return self->fail(error.message());
                                                     self->handshake();
                                                 });
            return;
        }
        handshake();
    }

    void handshake()
    {
        withStream([&](auto& stream) {
            // The WebSocket stream keeps time from here on; the deadline left over from `connect`
            // would otherwise cut an open connection.
            beast::get_lowest_layer(stream).expires_never();
            websocket::stream_base::timeout timeout{};
            // Also limits the closing handshake, which is what keeps `join` from waiting on a
            // silent peer.
            timeout.handshake_timeout = m_timeouts.handshake;
            timeout.idle_timeout = m_timeouts.idle;
            timeout.keep_alive_pings = true;
            stream.set_option(timeout);
            // A larger incoming message fails the read, and so ends the connection.
            stream.read_message_max(m_maximumMessage);
            stream.async_handshake(m_host, m_target, [self = shared_from_this()](error_code error) {
                if (error)
                    return self->fail(error.message());
                self->m_open = true;
                if (!self->m_silenced && self->m_handlers.opened)
                    self->m_handlers.opened();
                // One read and one write may be under way at once; the write sends whatever was
                // queued before the socket opened.
                self->read();
                self->writeNext();
            });
        });
    }

    void read()
    {
        withStream([&](auto& stream) {
            // Holding `stream` by reference is sound because `m_stream` is not replaced after
            // `open`.
            stream.async_read(m_buffer, [self = shared_from_this(), &stream](error_code error, std::size_t) {
                if (error)
                    return self->fail(error == websocket::error::closed ? "The relay closed the connection."
                                                                        : error.message());
                std::string payload = beast::buffers_to_string(self->m_buffer.data());
                // Reading appends to the buffer, so it is emptied or the next message would begin
                // with this one.
                self->m_buffer.consume(self->m_buffer.size());
                if (!self->m_silenced && self->m_handlers.message)
                    self->m_handlers.message(std::move(payload), stream.got_binary());
                self->read();
            });
        });
    }

    void writeNext()
    {
        // The stream allows one write at a time. A message queued during a write is picked up when
        // that write completes.
        if (m_writing || m_outgoing.empty() || m_closing)
            return;
        m_writing = true;
        withStream([&](auto& stream) {
            stream.binary(m_outgoing.front().binary);
            // The buffer only points at the payload, so the message stays at the front until the
            // write has ended. Adding to the back of a deque does not move it.
            stream.async_write(asio::buffer(m_outgoing.front().payload),
                               [self = shared_from_this()](error_code error, std::size_t) {
                                   self->m_writing = false;
                                   self->m_outgoing.pop_front();
                                   if (error)
                                       return self->fail(error.message());
                                   self->writeNext();
                               });
        });
    }

    void fail(const std::string& reason)
    {
        // Later sends are then only queued. A broken socket can fail both the pending read and the
        // pending write; the first to arrive gives the reason.
        m_open = false;
        if (m_reported || m_silenced)
            return;
        m_reported = true;
        if (m_handlers.closed)
            m_handlers.closed(reason);
    }

    struct Outgoing {
        std::string payload;
        bool binary;
    };

    asio::io_context m_context{1};
    asio::ssl::context m_tls{asio::ssl::context::tls_client};
    // Declared after the contexts it is built on, so that it is destroyed before them. Holds no
    // stream until `open` has accepted the address.
    std::variant<std::monostate, Plain, Secure> m_stream;
    beast::flat_buffer m_buffer;
    std::deque<Outgoing> m_outgoing;
    Handlers m_handlers;
    Timeouts m_timeouts;
    std::size_t m_maximumMessage;
    std::string m_host;
    std::string m_target;
    std::thread m_thread;
    bool m_open = false;
    bool m_writing = false;
    bool m_closing = false;
    bool m_reported = false;
    // Atomic because `close` sets it on the caller's thread while the network thread reads it.
    std::atomic<bool> m_silenced = false;
};

WebSocketClient::WebSocketClient(std::string url, Handlers handlers, Timeouts timeouts, std::size_t maximumMessage)
    : m_connection(std::make_shared<Connection>(std::move(handlers), timeouts, maximumMessage))
{
    // Not done in the connection's constructor, as `shared_from_this` needs the shared pointer to
    // exist. Handlers may run before this returns.
    m_connection->open(url);
}

WebSocketClient::~WebSocketClient()
{
    // Closing comes first, since joining an open connection would wait until the peer ends it.
    m_connection->close();
    m_connection->join();
}

void WebSocketClient::send(std::string payload, bool binary)
{
    m_connection->send(std::move(payload), binary);
}

void WebSocketClient::close()
{
    m_connection->close();
}

} // namespace tarvik
