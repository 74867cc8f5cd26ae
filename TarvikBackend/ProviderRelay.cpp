#include "TarvikBackend/ProviderRelay.hpp"

#include "TarvikPlatform/Json.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "TarvikBackend/AsioNames.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace tarvik::backend {
// Named rather than anonymous: the relay's state, a member of the public class, holds these.
namespace relaying {

constexpr std::chrono::seconds connectTimeout{30};
// The longest a provider may stay silent; thinking models pause long before they answer.
constexpr std::chrono::seconds idleTimeout{900};

struct Address {
    bool tls = false;
    std::string host;
    std::string port;
    std::string target;
};

std::optional<Address> parseAddress(const std::string& url)
{
    Address address;
    std::string_view rest(url);
    if (rest.starts_with("https://")) {
        address.tls = true;
        rest.remove_prefix(8);
    } else if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else {
        return std::nullopt;
    }
    const auto slash = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, slash);
    address.target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (address.target.front() == '?')
        address.target.insert(0, "/");
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        address.host = std::string(authority.substr(1, close - 1));
        authority.remove_prefix(close + 1);
        if (authority.starts_with(':'))
            address.port = std::string(authority.substr(1));
    } else {
        const auto colon = authority.find(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            address.port = std::string(authority.substr(colon + 1));
    }
    if (address.host.empty())
        return std::nullopt;
    if (address.port.empty())
        address.port = address.tls ? "443" : "80";
    return address;
}

ServerResponse providerFailure(const std::string& message)
{
    return ServerResponse::json(502, {{"error", {{"message", "Could not reach the provider: " + message}}}});
}

// Connections a provider left open after an answer, for the next call to the same address.
template <class Stream>
class IdleConnections {
public:
    // Enough for a burst of calls to come back to warm connections, few enough that idle ones
    // never crowd out the descriptors of the clients.
    static constexpr std::size_t mostPerAddress = 32;
    // Providers close idle connections after a while; older ones are not worth trying.
    static constexpr std::chrono::seconds longestIdle{30};

    // One that runs on `wanted` if there is one, so that its answer needs no handing over between
    // threads; else the one left last.
    std::unique_ptr<Stream> take(const std::string& address, const asio::any_io_executor& wanted)
    {
        std::lock_guard lock(m_mutex);
        auto& shelf = m_shelves[address];
        const auto now = std::chrono::steady_clock::now();
        std::erase_if(shelf, [&](const auto& kept) { return now - kept.second >= longestIdle; });
        if (shelf.empty())
            return nullptr;
        auto chosen = std::find_if(shelf.rbegin(), shelf.rend(),
                                   [&](const auto& kept) { return kept.first->get_executor() == wanted; });
        if (chosen == shelf.rend())
            chosen = shelf.rbegin();
        auto stream = std::move(chosen->first);
        shelf.erase(std::next(chosen).base());
        return stream;
    }

    void give(const std::string& address, std::unique_ptr<Stream> stream)
    {
        std::lock_guard lock(m_mutex);
        auto& shelf = m_shelves[address];
        if (shelf.size() < mostPerAddress)
            shelf.emplace_back(std::move(stream), std::chrono::steady_clock::now());
    }

private:
    std::mutex m_mutex;
    std::map<std::string, std::vector<std::pair<std::unique_ptr<Stream>, std::chrono::steady_clock::time_point>>>
        m_shelves;
};

template <class Stream>
class Forward : public std::enable_shared_from_this<Forward<Stream>> {
public:
    static constexpr bool tls = !std::is_same_v<Stream, beast::tcp_stream>;
    // What may wait for the client before the provider is read no further.
    static constexpr std::size_t mostPending = 256 * 1024;
    // The most one read from the provider takes.
    static constexpr std::size_t readSize = 16 * 1024;

    // `makeStream` makes a fresh connection's stream on the given executor.
    Forward(IdleConnections<Stream>& idle, Address address, ProviderCall call, ResponderPointer responder,
            ProviderRelay::OnStatus onStatus, ProviderRelay::OnUnreached onUnreached, ProviderRelay::OnEnded onEnded,
            std::function<std::unique_ptr<Stream>(asio::any_io_executor)> makeStream)
        : m_idle(idle),
          m_key(std::string(tls ? "https://" : "http://") + address.host + ":" + address.port),
          m_stream(idle.take(m_key, responder->executor())),
          m_reused(m_stream != nullptr),
          // The client's connection's strand: each piece then goes to the client without changing threads.
          m_executor(m_reused ? m_stream->get_executor() : responder->executor()),
          m_resolver(m_executor),
          m_idleWatch(m_executor),
          m_makeStream(std::move(makeStream)),
          m_address(std::move(address)),
          m_responder(std::move(responder)),
          m_onStatus(std::move(onStatus)),
          m_onUnreached(std::move(onUnreached)),
          m_onEnded(std::move(onEnded))
    {
        m_request.method(web::verb::post);
        m_request.target(m_address.target);
        m_request.version(11);
        m_request.set(web::field::host, m_address.host);
        for (const http::Header& header : call.headers)
            m_request.set(header.name, header.value);
        m_request.keep_alive(true);
        m_request.body() = std::move(call.body);
        m_request.prepare_payload();
        m_parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    }

    void start()
    {
        // A client that leaves ends the provider call at once, also while the provider is still
        // thinking behind an answer that began: what it would send reaches nobody.
        m_responder->whenClientGone([weak = this->weak_from_this()] {
            if (auto self = weak.lock())
                asio::dispatch(self->m_executor, [self] { self->clientLeft(); });
        });
        asio::dispatch(m_executor, [self = this->shared_from_this()] {
            if (self->m_stream)
                return self->send();
            self->connectAnew();
        });
    }

private:
    beast::tcp_stream& lowest() { return beast::get_lowest_layer(*m_stream); }

    // A provider that writes its head and its first event apart, without turning off Nagle's
    // algorithm, holds the event until the head is acknowledged; on a kept connection the
    // acknowledgement would otherwise wait for the delayed-ACK timer (40 ms). Once out of that
    // mode (only sending would put it back), every read acknowledges what it takes, so this is
    // needed once per call, not once per read.
    void acknowledgeAtOnce()
    {
        int on = 1;
        ::setsockopt(lowest().socket().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }

    void connectAnew()
    {
        m_reused = false;
        m_stream = m_makeStream(m_executor);
        if constexpr (tls) {
            if (!SSL_set_tlsext_host_name(m_stream->native_handle(), m_address.host.c_str()))
                return fail("the TLS connection could not be set up");
            m_stream->set_verify_callback(asio::ssl::host_name_verification(m_address.host));
        }
        m_resolver.async_resolve(
            m_address.host, m_address.port,
            [self = this->shared_from_this()](error_code error, tcp::resolver::results_type found) {
                if (error)
                    return self->fail(error.message());
                self->connect(found);
            });
    }

    void connect(const tcp::resolver::results_type& found)
    {
        lowest().expires_after(connectTimeout);
        lowest().async_connect(found, [self = this->shared_from_this()](error_code error, const tcp::endpoint&) {
            if (error)
                return self->fail(error.message());
            error_code ignored;
            self->lowest().socket().set_option(tcp::no_delay(true), ignored);
            if constexpr (tls) {
                self->m_stream->async_handshake(asio::ssl::stream_base::client, [self](error_code error) {
                    if (error)
                        return self->fail(error.message());
                    self->send();
                });
            } else {
                self->send();
            }
        });
    }

    void send()
    {
        lowest().expires_after(idleTimeout);
        web::async_write(*m_stream, m_request, [self = this->shared_from_this()](error_code error, std::size_t) {
            if (error)
                return self->failBeforeHead(error);
            self->acknowledgeAtOnce();
            web::async_read_header(*self->m_stream, self->m_buffer, self->m_parser,
                                   [self](error_code error, std::size_t) { self->onHead(error); });
        });
    }

    void clientLeft()
    {
        m_clientGone = true;
        if (!m_started)
            m_resolver.cancel();
        closeProvider();
    }

    // A kept connection the provider closed meanwhile fails before any answer; the call is sent
    // once more on a new one.
    void failBeforeHead(error_code error)
    {
        if (m_reused && !m_clientGone && m_buffer.size() == 0 && !m_parser.got_some()) {
            closeProvider();
            return connectAnew();
        }
        fail(error.message());
    }

    void onHead(error_code error)
    {
        if (error || m_clientGone)
            return failBeforeHead(error);
        const auto& head = m_parser.get();
        const int status = static_cast<int>(head.result_int());
        m_status = status;
        const auto type = head[web::field::content_type];
        m_onStatus(status, [self = this->shared_from_this(), status,
                            type = type.empty() ? std::string("application/json")
                                                : std::string(type)](std::vector<http::Header> headers) mutable {
            headers.push_back({"content-type", std::move(type)});
            asio::dispatch(self->m_executor, [self, status, headers = std::move(headers)]() mutable {
                self->m_responder->beginStream(status, std::move(headers));
                self->m_started = true;
                self->startBody();
            });
        });
    }

    // What the head's read brought of the body goes to the client first; then the provider is
    // read with the per-read deadline of the stream off, the idle watch standing in for it.
    void startBody()
    {
        lowest().expires_never();
        // Parses everything it is given in one call, not one step of a chunk at a time.
        m_parser.eager(true);
        onRead({}, 0);
    }

    void readBody()
    {
        if (m_parser.is_done())
            return end(true);
        m_reading = true;
        m_readSince = std::chrono::steady_clock::now();
        if (!m_watchingIdle)
            watchIdle(m_readSince + idleTimeout);
        m_stream->async_read_some(
            m_buffer.prepare(readSize),
            [self = this->shared_from_this()](error_code error, std::size_t count) { self->onRead(error, count); });
    }

    // One timer for the whole answer rather than one per read: a burst of small reads then sets
    // and cancels none. A provider silent for the idle limit while it is read is cut off, which
    // ends that read with an error.
    void watchIdle(std::chrono::steady_clock::time_point due)
    {
        m_watchingIdle = true;
        m_idleWatch.expires_at(due);
        m_idleWatch.async_wait([weak = this->weak_from_this()](error_code error) {
            const auto self = weak.lock();
            if (!self || error)
                return;
            self->m_watchingIdle = false;
            if (!self->m_reading)
                return;
            const auto readDue = self->m_readSince + idleTimeout;
            if (std::chrono::steady_clock::now() < readDue)
                return self->watchIdle(readDue);
            self->lowest().close();
        });
    }

    void onRead(error_code error, std::size_t count)
    {
        m_reading = false;
        m_buffer.commit(count);
        if (m_clientGone)
            return closeProvider();
        if (!takeBody())
            return end(false);
        // An answer whose end is the end of the connection is whole there.
        if (error == asio::error::eof)
            m_parser.put_eof(error);
        if (error)
            return end(false);
        if (!m_writing && !m_pending.empty())
            flush();
        if (m_pending.size() < mostPending)
            readBody();
    }

    // Parses all that was read straight into what waits for the client, so that events that
    // arrived together leave together; false when the answer is not well-formed.
    bool takeBody()
    {
        while (!m_parser.is_done() && m_buffer.size() > 0) {
            // The body in what was read is never longer than what was read.
            const std::size_t before = m_pending.size();
            m_pending.resize(before + m_buffer.size());
            m_parser.get().body().data = m_pending.data() + before;
            m_parser.get().body().size = m_buffer.size();
            error_code error;
            const std::size_t used = m_parser.put(m_buffer.data(), error);
            m_buffer.consume(used);
            m_pending.resize(m_pending.size() - m_parser.get().body().size);
            if (error && error != web::error::need_more && error != web::error::need_buffer)
                return false;
            // The rest of what was read is the start of a piece still on its way.
            if (error == web::error::need_more || used == 0)
                return true;
        }
        return true;
    }

    void flush()
    {
        m_writing = true;
        // Counted once handed over, not once written whole: a client that takes all but the
        // last byte and leaves has had the answer.
        m_deliveredSome = true;
        m_responder->write(std::exchange(m_pending, {}), [self = this->shared_from_this()](bool ok) {
            asio::dispatch(self->m_executor, [self, ok] { self->onWritten(ok); });
        });
    }

    void onWritten(bool ok)
    {
        m_writing = false;
        if (!ok) {
            m_clientGone = true;
            return closeProvider();
        }
        if (!m_pending.empty())
            flush();
        else if (m_ended)
            return finish();
        if (!m_reading && !m_ended && m_pending.size() < mostPending)
            readBody();
    }

    // The provider's answer is over; what is still pending goes first.
    void end(bool whole)
    {
        m_ended = true;
        m_whole = whole;
        if (m_clientGone)
            return closeProvider();
        if (!m_writing && !m_pending.empty())
            return flush();
        if (!m_writing)
            finish();
    }

    void finish()
    {
        m_responder->endStream();
        reportEnd();
        if (m_whole && !m_clientGone && m_parser.keep_alive()) {
            lowest().expires_never();
            return m_idle.give(m_key, std::move(m_stream));
        }
        closeProvider();
    }

    void fail(const std::string& message)
    {
        if (m_started)
            return end(false);
        closeProvider();
        m_onUnreached(providerFailure(m_clientGone ? "the client went away before it answered" : message));
    }

    void closeProvider()
    {
        reportEnd();
        if (!m_stream)
            return;
        error_code ignored;
        lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close();
    }

    // Once an answer that began is over, however it ended.
    void reportEnd()
    {
        if (!m_started || m_endReported)
            return;
        m_endReported = true;
        m_onEnded(m_status, m_deliveredSome || (m_whole && !m_clientGone));
    }

    IdleConnections<Stream>& m_idle;
    std::string m_key;
    std::unique_ptr<Stream> m_stream;
    bool m_reused;
    asio::any_io_executor m_executor;
    tcp::resolver m_resolver;
    asio::steady_timer m_idleWatch;
    std::function<std::unique_ptr<Stream>(asio::any_io_executor)> m_makeStream;
    Address m_address;
    ResponderPointer m_responder;
    ProviderRelay::OnStatus m_onStatus;
    ProviderRelay::OnUnreached m_onUnreached;
    ProviderRelay::OnEnded m_onEnded;
    web::request<web::string_body> m_request;
    web::response_parser<web::buffer_body> m_parser;
    beast::flat_buffer m_buffer;
    std::chrono::steady_clock::time_point m_readSince;
    bool m_watchingIdle = false;
    std::string m_pending;
    bool m_started = false;
    bool m_reading = false;
    bool m_writing = false;
    bool m_ended = false;
    bool m_whole = false;
    bool m_clientGone = false;
    int m_status = 0;
    bool m_deliveredSome = false;
    bool m_endReported = false;
};

class ReplayStream : public std::enable_shared_from_this<ReplayStream> {
public:
    ReplayStream(std::vector<std::string> events, std::chrono::milliseconds pace, ResponderPointer responder)
        : m_timer(responder->executor()), m_events(std::move(events)), m_pace(pace), m_responder(std::move(responder))
    {}

    void start(std::vector<http::Header> headers)
    {
        m_responder->beginStream(200, std::move(headers));
        next();
    }

private:
    void next()
    {
        if (m_index == m_events.size())
            return m_responder->endStream();
        m_responder->write(m_events[m_index++] + "\n", [self = shared_from_this()](bool ok) {
            if (!ok)
                return;
            self->m_timer.expires_after(self->m_pace);
            self->m_timer.async_wait([self](error_code error) {
                if (!error)
                    self->next();
            });
        });
    }

    asio::steady_timer m_timer;
    std::vector<std::string> m_events;
    std::chrono::milliseconds m_pace;
    ResponderPointer m_responder;
    std::size_t m_index = 0;
};

} // namespace relaying

using relaying::Forward;
using relaying::IdleConnections;
using relaying::parseAddress;
using relaying::providerFailure;
using relaying::ReplayStream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

struct ProviderRelay::State {
    State() : tls(asio::ssl::context::tls_client)
    {
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
    }
    asio::ssl::context tls;
    IdleConnections<beast::tcp_stream> idlePlain;
    IdleConnections<TlsStream> idleTls;
};

ProviderRelay::ProviderRelay() : m_state(std::make_unique<State>())
{}

ProviderRelay::~ProviderRelay() = default;

void ProviderRelay::forward(ProviderCall call, ResponderPointer responder, OnStatus onStatus, OnUnreached onUnreached,
                            OnEnded onEnded)
{
    auto address = parseAddress(call.url);
    if (!address)
        return onUnreached(providerFailure("the address " + call.url + " is not an http or https address"));
    if (address->tls) {
        std::make_shared<Forward<TlsStream>>(m_state->idleTls, std::move(*address), std::move(call),
                                             std::move(responder), std::move(onStatus), std::move(onUnreached),
                                             std::move(onEnded),
                                             [state = m_state.get()](asio::any_io_executor executor) {
                                                 return std::make_unique<TlsStream>(executor, state->tls);
                                             })
            ->start();
    } else {
        std::make_shared<Forward<beast::tcp_stream>>(
            m_state->idlePlain, std::move(*address), std::move(call), std::move(responder), std::move(onStatus),
            std::move(onUnreached), std::move(onEnded),
            [](asio::any_io_executor executor) { return std::make_unique<beast::tcp_stream>(executor); })
            ->start();
    }
}

void ProviderRelay::replay(std::vector<std::string> events, std::chrono::milliseconds pace, ResponderPointer responder,
                           std::vector<http::Header> headers)
{
    std::make_shared<ReplayStream>(std::move(events), pace, std::move(responder))->start(std::move(headers));
}

} // namespace tarvik::backend
