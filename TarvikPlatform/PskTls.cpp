/*
 * Opens listening and outgoing TCP sockets and runs TLS 1.3 with an external pre-shared key over a
 * connected one. Listener and connection each own a thread that sleeps in poll on its socket and
 * an eventfd; other threads reach it by writing to that eventfd. A connection's thread goes
 * through run(): a plain-text opening that yields the key, the TLS handshake under the same
 * deadline, then serve(), which writes out queued sends and hands received bytes to the handler.
 * The mutex guards the send queue and the close flag, while the OpenSSL objects stay on the
 * connection's thread.
 */
#include "TarvikPlatform/PskTls.hpp"

#include "TarvikPlatform/Crypto.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace tarvik {

namespace {

using TlsClock = std::chrono::steady_clock;

[[noreturn]] void throwErrno(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

struct AddressList {
    addrinfo* first = nullptr;
    ~AddressList()
    {
        if (first)
            freeaddrinfo(first);
    }
};

AddressList resolve(const std::string& host, std::uint16_t port, bool passive)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A listening address has to be numeric, so a host name fails at once instead of being looked
    // up.
    hints.ai_flags = passive ? AI_PASSIVE | AI_NUMERICHOST : 0;
    AddressList list;
    const std::string service = std::to_string(port);
    // getaddrinfo returns its own codes rather than errno values, so the failure goes out as
    // EINVAL with the resolver's text telling the cause.
    if (const int failed = getaddrinfo(host.c_str(), service.c_str(), &hints, &list.first); failed != 0)
        throw std::system_error(EINVAL, std::generic_category(), std::string(gai_strerror(failed)));
    return list;
}

void setNonBlocking(int fd, bool on)
{
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

// Waits for `events` on `fd` or for the wake descriptor, until `deadline` when one is given.
// 1: ready, 0: out of time, -1: woken (or failed).
int waitFor(int fd, short events, int wake, std::optional<TlsClock::time_point> deadline)
{
    // The time left is worked out anew each round, so a wait cut short by a signal does not start
    // over. Whole milliseconds count: with 0.4 ms left the cast gives 0 and the wait is over.
    for (;;) {
        int timeout = -1;
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - TlsClock::now());
            if (left.count() <= 0)
                return 0;
            timeout = static_cast<int>(left.count());
        }
        pollfd watched[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        const int ready = poll(watched, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || watched[1].revents)
            return -1;
        if (ready == 0)
            return 0;
        return 1;
    }
}

// Takes the oldest error OpenSSL queued on this thread and empties the queue, so that leftovers
// are not blamed on a later call. With none queued, errno supplies the text.
std::string tlsError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return errno ? std::strerror(errno) : "The connection was lost.";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

// ---- TcpListener ----

struct TcpListener::State {
    UniqueFd socket;
    // Written by the destructor and not read, so it stays readable and the accepting loop cannot
    // miss it.
    UniqueFd wake{eventfd(0, EFD_CLOEXEC)};
    std::thread thread;
};

TcpListener::TcpListener(const std::string& address, std::uint16_t port, std::function<void(UniqueFd)> accepted)
    : m_state(std::make_shared<State>())
{
    const AddressList addresses = resolve(address, port, true);
    const addrinfo* chosen = addresses.first;
    m_state->socket.reset(socket(chosen->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!m_state->socket)
        throwErrno("Could not make a listening socket");
    const int yes = 1;
    setsockopt(m_state->socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(m_state->socket.get(), chosen->ai_addr, chosen->ai_addrlen) != 0 || listen(m_state->socket.get(), 16) != 0)
        throwErrno("Could not listen on " + address);
    // With port 0 the kernel picks the port at bind, so the number is read back from the socket.
    // It is in network byte order, at a place that depends on the address family.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(m_state->socket.get(), reinterpret_cast<sockaddr*>(&bound), &length);
    m_port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    // The thread starts last, so a failure further up throws before there is a thread to join. The
    // raw State pointer stays valid because the destructor joins before m_state goes.
    m_state->thread = std::thread([state = m_state.get(), accepted = std::move(accepted)] {
        while (waitFor(state->socket.get(), POLLIN, state->wake.get(), std::nullopt) == 1) {
            UniqueFd connection(accept4(state->socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (connection)
                accepted(std::move(connection));
        }
    });
}

// The wake ends the accepting loop. The join also waits for a callback still running, so this must
// not be called from within the callback.
TcpListener::~TcpListener()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(m_state->wake.get(), &one, sizeof one);
    m_state->thread.join();
}

// Tries the addresses in the resolver's order under one deadline. With 5000 ms and a first address
// that does not answer, all the time goes to it: for the second, waitFor finds nothing left and
// returns 0 without polling.
UniqueFd connectTcp(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout)
{
    const auto deadline = TlsClock::now() + timeout;
    const AddressList addresses = resolve(host, port, false);
    int lastError = ECONNREFUSED;
    for (const addrinfo* address = addresses.first; address; address = address->ai_next) {
        UniqueFd socket(::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket)
            continue;
        if (connect(socket.get(), address->ai_addr, address->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            continue;
        }
        const UniqueFd never(eventfd(0, EFD_CLOEXEC));
        if (waitFor(socket.get(), POLLOUT, never.get(), deadline) != 1) {
            lastError = ETIMEDOUT;
            continue;
        }
        // Writable means that the attempt is over, not that it worked; SO_ERROR holds the outcome,
        // 0 for success.
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            lastError = error;
            continue;
        }
        setNonBlocking(socket.get(), false);
        return socket;
    }
    throw std::system_error(lastError, std::generic_category(), "Could not connect to " + host);
}

// ---- PskTlsConnection ----

struct PskTlsConnection::State {
    UniqueFd socket;
    // Non-blocking, unlike the listener's, because drainWake reads until the counter is empty and
    // would otherwise hang on its second read.
    UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
    Side side;
    std::string identity;
    Bytes key;
    Handlers handlers;
    std::mutex mutex;
    std::deque<std::string> outgoing;
    bool closeAsked = false;
    // Atomic because the destructor sets it on its caller's thread while the connection's thread
    // reads it without the mutex.
    std::atomic<bool> silenced = false;
    std::thread thread;

    void poke()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake.get(), &one, sizeof one);
    }
    void drainWake()
    {
        std::uint64_t value = 0;
        while (::read(wake.get(), &value, sizeof value) > 0) {}
    }
    bool wantsClose()
    {
        std::lock_guard lock(mutex);
        return closeAsked;
    }
    // Waits for `events` before the deadline. A send queued meanwhile wakes the wait without
    // ending it; only a close does. 1: ready, 0: out of time, -1: closing.
    int waitBefore(short events, TlsClock::time_point deadline)
    {
        for (;;) {
            const int ready = waitFor(socket.get(), events, wake.get(), deadline);
            if (ready >= 0)
                return ready;
            // This may swallow the wake-up of a send, which loses nothing, since serve() looks at
            // the queue before it first polls. Undrained, the eventfd would end each further wait
            // at once.
            drainWake();
            if (wantsClose())
                return -1;
        }
    }

    void run(Opening opening, std::chrono::milliseconds timeout);

    // OpenSSL's hooks for the external pre-shared key, for the one suite both ends use.
    static State* of(SSL* tls);
    static SSL_SESSION* keySession(SSL* tls, const Bytes& key);
    static int useKey(SSL* tls, const EVP_MD*, const unsigned char** identity, size_t* identityLength,
                      SSL_SESSION** session);
    static int findKey(SSL* tls, const unsigned char* identity, size_t identityLength, SSL_SESSION** session);
    std::optional<std::string> handshake(Opening& opening, TlsClock::time_point deadline, SSL* tls);
    std::optional<std::string> serve(SSL* tls);
    void finish(std::optional<std::string> reason)
    {
        if (!silenced && handlers.closed)
            handlers.closed(std::move(reason));
    }
};

PskTlsConnection::State* PskTlsConnection::State::of(SSL* tls)
{
    return static_cast<PskTlsConnection::State*>(SSL_get_app_data(tls));
}

// The session that carries the pre-shared key, for the one suite both ends use.
SSL_SESSION* PskTlsConnection::State::keySession(SSL* tls, const Bytes& key)
{
    static constexpr unsigned char suite[] = {0x13, 0x01};
    const SSL_CIPHER* cipher = SSL_CIPHER_find(tls, suite);
    SSL_SESSION* session = SSL_SESSION_new();
    // The session gets its own copy of the key, so wiping the original later does not touch it.
    // SSL_SESSION_free accepts null, so one branch serves all these failures.
    if (!cipher || !session || SSL_SESSION_set1_master_key(session, key.data(), key.size()) != 1 ||
        SSL_SESSION_set_cipher(session, cipher) != 1 ||
        SSL_SESSION_set_protocol_version(session, TLS1_3_VERSION) != 1) {
        SSL_SESSION_free(session);
        return nullptr;
    }
    return session;
}

// Client side: gives OpenSSL the identity to announce and a session, which it then owns. The
// identity is a pointer into State, not a copy. Returning 0 ends the handshake.
int PskTlsConnection::State::useKey(SSL* tls, const EVP_MD*, const unsigned char** identity, size_t* identityLength,
                                    SSL_SESSION** session)
{
    auto* state = of(tls);
    *identity = reinterpret_cast<const unsigned char*>(state->identity.data());
    *identityLength = state->identity.size();
    *session = keySession(tls, state->key);
    return *session ? 1 : 0;
}

// Server side: 1 with a null session means that no key is known for this identity, not that the
// callback failed. As no certificate is set, the handshake then has nothing to go on with and
// fails.
int PskTlsConnection::State::findKey(SSL* tls, const unsigned char* identity, size_t identityLength,
                                     SSL_SESSION** session)
{
    auto* state = of(tls);
    *session = nullptr;
    if (std::string_view(reinterpret_cast<const char*>(identity), identityLength) == state->identity)
        *session = keySession(tls, state->key);
    return 1;
}

// Runs the opening and then TLS under one deadline. An empty string means established, other text
// is the reason for failing, and nothing means that close() was called.
std::optional<std::string> PskTlsConnection::State::handshake(Opening& opening, TlsClock::time_point deadline, SSL* tls)
{
    const int fd = socket.get();
    const Plain plain{
        [&](std::string_view bytes) {
            while (!bytes.empty()) {
                if (waitBefore(POLLOUT, deadline) != 1)
                    return false;
                const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent <= 0 && errno != EAGAIN)
                    return false;
                if (sent > 0)
                    bytes.remove_prefix(static_cast<std::size_t>(sent));
            }
            return true;
        },
        [&](std::size_t count) -> std::optional<std::string> {
            std::string bytes;
            while (bytes.size() < count) {
                if (waitBefore(POLLIN, deadline) != 1)
                    return std::nullopt;
                char piece[256];
                // Must not read past count: surplus bytes would belong to the TLS handshake and be
                // lost to OpenSSL, which reads the descriptor itself. For a count of 300 the first
                // recv asks for at most 256 and, if that comes whole, the second for 44.
                const auto got = ::recv(fd, piece, std::min(sizeof piece, count - bytes.size()), 0);
                if (got == 0 || (got < 0 && errno != EAGAIN))
                    return std::nullopt;
                if (got > 0)
                    bytes.append(piece, static_cast<std::size_t>(got));
            }
            return bytes;
        },
    };
    std::string refusal = "The other side ended the pairing.";
    auto agreed = opening(plain, refusal);
    // Checked before the result, because close() makes the plain reads and writes fail, which
    // would otherwise pass for a refusal.
    if (wantsClose())
        return std::nullopt;
    if (!agreed)
        return TlsClock::now() >= deadline ? std::optional<std::string>("timed out") : refusal;
    key = std::move(*agreed);
    SSL_set_fd(tls, fd);
    for (;;) {
        const int result = side == Side::server ? SSL_accept(tls) : SSL_connect(tls);
        if (result == 1)
            return std::string();
        const int error = SSL_get_error(tls, result);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return tlsError();
        const int ready = waitBefore(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
        if (ready == 0)
            return std::string("timed out");
        if (ready < 0)
            return std::nullopt;
    }
}

std::optional<std::string> PskTlsConnection::State::serve(SSL* tls)
{
    const int fd = socket.get();
    // What SSL_write was last given. A write that has to wait must be repeated with the very same
    // bytes at the same place, so what is sent meanwhile queues behind it rather than joining it.
    std::string pending;
    for (;;) {
        // Drained before the flag and the queue are looked at: a send or close that comes later
        // leaves the eventfd readable, and the poll below returns at once. Draining after the look
        // could swallow the wake-up for something not yet seen.
        drainWake();
        {
            std::lock_guard lock(mutex);
            if (closeAsked)
                return std::nullopt;
        }
        for (;;) {
            if (pending.empty()) {
                // Small sends go out together; a large one goes alone and is not copied.
                constexpr std::size_t batch = 64 * 1024;
                std::lock_guard lock(mutex);
                // The first send is taken whatever its size, further ones only while the sum stays
                // within 65536 bytes. Sends of 40000, 20000 and 10000 bytes give one write of
                // 60000, and the third waits for the next. An empty send leaves pending empty and
                // vanishes, so SSL_write is not given a zero length.
                while (!outgoing.empty() && (pending.empty() || pending.size() + outgoing.front().size() <= batch)) {
                    if (pending.empty())
                        pending = std::move(outgoing.front());
                    else
                        pending += outgoing.front();
                    outgoing.pop_front();
                }
            }
            if (pending.empty())
                break;
            const auto length = static_cast<int>(std::min<std::size_t>(pending.size(), INT_MAX));
            const int written = SSL_write(tls, pending.data(), length);
            if (written > 0) {
                pending.erase(0, static_cast<std::size_t>(written));
                continue;
            }
            const int error = SSL_get_error(tls, written);
            // Reading goes on while a write waits; otherwise two ends with full buffers could wait
            // for each other.
            if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
                break;
            return tlsError();
        }
        // Reads until OpenSSL has nothing more. Bytes it has already taken off the socket do not
        // make poll report it readable, so they would lie there until more arrive.
        for (;;) {
            char piece[65536];
            const int got = SSL_read(tls, piece, sizeof piece);
            if (got > 0) {
                // The mutex is not held here, so the handler may itself call send() or close().
                if (handlers.received && !silenced)
                    handlers.received(std::string(piece, static_cast<std::size_t>(got)));
                continue;
            }
            const int error = SSL_get_error(tls, got);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                break;
            if (error == SSL_ERROR_ZERO_RETURN)
                return std::nullopt;
            if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)
                return errno ? std::optional<std::string>(std::strerror(errno)) : std::nullopt;
            return tlsError();
        }
        // POLLOUT is asked for only while a write waits; an idle socket is usually writable, and
        // the loop would spin.
        const short events = static_cast<short>(POLLIN | (pending.empty() ? 0 : POLLOUT));
        pollfd watched[2] = {{fd, events, 0}, {wake.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR)
            return std::string(std::strerror(errno));
    }
}

void PskTlsConnection::State::run(Opening opening, std::chrono::milliseconds timeout)
{
    const int fd = socket.get();
    const int yes = 1;
    // A silent peer is probed after 10 s, then 3 times 5 s apart, so on an idle connection one
    // that vanished is given up after about 10 + 3 * 5 = 25 s.
    const int idle = 10;
    const int interval = 5;
    const int probes = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    setNonBlocking(fd, true);

    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
        SSL_CTX_new(side == Side::server ? TLS_server_method() : TLS_client_method()), &SSL_CTX_free);
    if (!context || SSL_CTX_set_min_proto_version(context.get(), TLS1_3_VERSION) != 1 ||
        SSL_CTX_set_ciphersuites(context.get(), "TLS_AES_128_GCM_SHA256") != 1)
        return finish(tlsError());
    if (side == Side::server)
        SSL_CTX_set_psk_find_session_callback(context.get(), State::findKey);
    else
        SSL_CTX_set_psk_use_session_callback(context.get(), State::useKey);
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), &SSL_free);
    if (!tls)
        return finish(tlsError());
    // The key callbacks receive only the SSL object and find State through this, so it has to be
    // set before the handshake.
    SSL_set_app_data(tls.get(), this);

    const auto established = handshake(opening, TlsClock::now() + timeout, tls.get());
    // Only the handshake looks the key up; it is not kept for the life of the connection.
    crypto::wipe(key);
    if (!established || !established->empty())
        return finish(established);
    const auto reason = serve(tls.get());
    SSL_shutdown(tls.get());
    finish(reason);
}

// State is filled before the thread starts, so the thread can read these fields without the mutex.
PskTlsConnection::PskTlsConnection(UniqueFd socket, Side side, std::string identity, Opening opening, Handlers handlers,
                                   std::chrono::milliseconds timeout)
    : m_state(std::make_shared<State>())
{
    m_state->socket = std::move(socket);
    m_state->side = side;
    m_state->identity = std::move(identity);
    m_state->handlers = std::move(handlers);
    m_state->thread = std::thread([state = m_state.get(), opening = std::move(opening), timeout]() mutable {
        state->run(std::move(opening), timeout);
    });
}

// Silencing comes before the close, so the end brought about here is not reported to the closed
// handler. The join waits for a handler already running; a handler must therefore not destroy its
// own connection, as a thread cannot join itself.
PskTlsConnection::~PskTlsConnection()
{
    m_state->silenced = true;
    close();
    m_state->thread.join();
}

// May be called from other threads and before TLS is up; the bytes then wait in the queue until
// serve() starts. The poke comes after the lock is released, so the woken thread does not run into
// it.
void PskTlsConnection::send(std::string bytes)
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->outgoing.push_back(std::move(bytes));
    }
    m_state->poke();
}

void PskTlsConnection::close()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closeAsked = true;
    }
    m_state->poke();
}

} // namespace tarvik
