#include "TarvikKit/Link/LinkRelay.hpp"

#include "TarvikPlatform/Url.hpp"
#include "TarvikPlatform/WebSocketClient.hpp"

namespace {

// The first byte of every message the two ends send each other through the relay.
enum Kind : std::uint8_t { sealedFrame = 0, exchangeShare = 1, exchangeConfirmation = 2 };

// The biggest frame as Base64 text, with room for the seal.
constexpr std::size_t maximumMessage = 12 * 1024 * 1024;

} // namespace

TarvikLinkRelay::TarvikLinkRelay(std::string endpoint) : TarvikLinkRelay(std::move(endpoint), Options{})
{}

TarvikLinkRelay::TarvikLinkRelay(std::string endpoint, Options options)
    : m_endpoint(std::move(endpoint)), m_options(options), m_queue(*options.clock)
{}

TarvikLinkRelay::~TarvikLinkRelay() = default;

std::optional<std::string> TarvikLinkRelay::address(const std::string& endpoint, const TarvikPairingCode& code,
                                                    TarvikLinkRole role)
{
    return tarvik::replacingQuery(endpoint, {{"room", code.room}, {"side", std::string(tarvik::rawName(role))}});
}

void TarvikLinkRelay::start(TarvikLinkRole role, TarvikPairingCode code, std::string identity, StateCallback onState,
                            FrameCallback onFrame, std::shared_ptr<TarvikPairingGuesses> guesses)
{
    m_queue.post([this, role, code = std::move(code), identity = std::move(identity), onState = std::move(onState),
                  onFrame = std::move(onFrame), guesses = std::move(guesses)]() mutable {
        startOnQueue(role, std::move(code), std::move(identity), std::move(onState), std::move(onFrame),
                     std::move(guesses));
    });
}

void TarvikLinkRelay::stop()
{
    m_queue.post([this] { stopOnQueue(); });
}

void TarvikLinkRelay::send(TarvikLinkFrame frame)
{
    m_queue.post([this, frame = std::move(frame)] {
        if (!m_session || !m_socket)
            return;
        try {
            transmit(sealedFrame, m_session->seal(frame));
        } catch (const std::exception&) {
            // A frame that cannot be sealed is dropped, as one that cannot be sent is.
        }
    });
}

void TarvikLinkRelay::startOnQueue(TarvikLinkRole role, TarvikPairingCode code, std::string identity,
                                   StateCallback onState, FrameCallback onFrame,
                                   std::shared_ptr<TarvikPairingGuesses> guesses)
{
    stopOnQueue();
    m_closed = false;
    m_role = role;
    m_code = std::move(code);
    m_identity = std::move(identity);
    m_onState = std::move(onState);
    m_onFrame = std::move(onFrame);
    m_reconnects = 0;
    m_guesses = guesses ? std::move(guesses) : std::make_shared<TarvikPairingGuesses>(m_options.failedExchangeLimit);
    if (!address(m_endpoint, *m_code, m_role)) {
        report(TarvikLinkState::failed("bad relay address"));
        return;
    }
    open();
    report(m_role == TarvikLinkRole::guest ? TarvikLinkState::connecting()
                                           : TarvikLinkState::waiting(m_code->display()));
}

void TarvikLinkRelay::stopOnQueue()
{
    m_closed = true;
    ++m_generation;
    m_socket.reset();
    m_exchange.reset();
    m_session.reset();
    m_connected = false;
    m_exchangeTimer.cancel();
    m_reconnectTimer.cancel();
    m_onFrame = nullptr;
}

void TarvikLinkRelay::open()
{
    const std::uint64_t generation = ++m_generation;
    const auto post = m_queue.poster();
    tarvik::WebSocketClient::Handlers handlers;
    handlers.opened = [this, post, generation] {
        post([this, generation] {
            if (generation == m_generation)
                m_reconnects = 0;
        });
    };
    handlers.message = [this, post, generation](std::string payload, bool binary) {
        post([this, generation, payload = std::move(payload), binary]() mutable {
            received(generation, std::move(payload), binary);
        });
    };
    handlers.closed = [this, post, generation](std::string reason) {
        post([this, generation, reason = std::move(reason)]() mutable { lost(generation, std::move(reason)); });
    };
    m_socket = std::make_unique<tarvik::WebSocketClient>(
        *address(m_endpoint, *m_code, m_role), std::move(handlers),
        tarvik::WebSocketClient::Timeouts{m_options.handshakeTimeout, m_options.idleTimeout}, maximumMessage);
}

void TarvikLinkRelay::report(TarvikLinkState state)
{
    if (m_onState)
        m_onState(std::move(state));
}

void TarvikLinkRelay::received(std::uint64_t generation, std::string payload, bool binary)
{
    if (generation != m_generation || m_closed || !m_code)
        return;
    if (!binary && payload.starts_with("{")) {
        // The relay's own word: the other side joined or left.
        if (payload.find("\"joined\"") != std::string::npos)
            beginExchange();
        else if (payload.find("\"left\"") != std::string::npos)
            peerLeft();
        return;
    }
    std::optional<tarvik::Bytes> bytes;
    if (binary)
        bytes = tarvik::Bytes(payload.begin(), payload.end());
    else
        bytes = tarvik::base64Decode(payload);
    if (!bytes || bytes->empty())
        return;
    const tarvik::crypto::ByteView body = tarvik::crypto::ByteView(*bytes).subspan(1);
    switch ((*bytes)[0]) {
    case exchangeShare: {
        if (!m_exchange)
            beginExchange();
        const auto confirmation = m_exchange->receive(body);
        if (!confirmation)
            return exchangeFailed("wrong code");
        transmit(exchangeConfirmation, *confirmation);
        break;
    }
    case exchangeConfirmation:
        if (!m_exchange)
            return;
        if (!m_exchange->confirm(body))
            return exchangeFailed("wrong code");
        m_session.emplace(m_exchange->key(), m_role);
        m_exchange.reset();
        m_exchangeTimer.cancel();
        if (m_role == TarvikLinkRole::guest)
            transmit(sealedFrame, m_session->seal({TarvikLinkFrame::Handshake{m_identity}}));
        break;
    case sealedFrame:
        if (m_session) {
            if (auto frame = m_session->open(body))
                deliver(std::move(*frame));
        }
        break;
    default: break;
    }
}

void TarvikLinkRelay::deliver(TarvikLinkFrame frame)
{
    if (m_role == TarvikLinkRole::host) {
        if (const auto* handshake = frame.as<TarvikLinkFrame::Handshake>()) {
            m_connected = true;
            report(TarvikLinkState::connected(handshake->device));
            transmit(sealedFrame, m_session->seal({TarvikLinkFrame::Hello{m_identity, std::nullopt}}));
        }
    } else if (const auto* hello = frame.as<TarvikLinkFrame::Hello>()) {
        m_connected = true;
        report(TarvikLinkState::connected(hello->machine));
    }
    if (m_onFrame)
        m_onFrame(std::move(frame));
}

void TarvikLinkRelay::beginExchange()
{
    m_session.reset();
    if (!dropExchange())
        return;
    m_exchange.emplace(m_role, *m_code);
    // The time allowed counts from before the share leaves, so that an answer can never come
    // before the clock that bounds it has started.
    m_exchangeTimer = m_queue.after(m_options.exchangeTimeout, [this, generation = m_generation] {
        if (generation == m_generation && m_exchange)
            exchangeFailed("timed out");
    });
    transmit(exchangeShare, m_exchange->share());
}

// Ends the exchange under way. One that answered a share without being confirmed gave the other
// side its guess at the code, so a host counts it however it ended: leaving, or a "joined" that
// the other side can forge as text, must not buy a fresh guess. False when that spent the last
// guess and ended the link.
bool TarvikLinkRelay::dropExchange()
{
    const bool guessed = m_exchange && m_exchange->answered();
    m_exchange.reset();
    m_exchangeTimer.cancel();
    return !guessed || m_role != TarvikLinkRole::host || spendGuess();
}

// A host spends a guess only when the other side had one: an exchange that timed out or opened
// with a malformed message before this end answered a share tested no code, and counting it would
// let anyone who joins the room and stays silent end the pairing.
void TarvikLinkRelay::exchangeFailed(const std::string& guestReason)
{
    if (m_role == TarvikLinkRole::host) {
        dropExchange();
        return;
    }
    m_exchange.reset();
    m_exchangeTimer.cancel();
    stopOnQueue();
    report(TarvikLinkState::failed(guestReason));
}

// A few guesses at the code are allowed, then the code is spent. False when it was the last.
bool TarvikLinkRelay::spendGuess()
{
    if (m_guesses->spend())
        return true;
    stopOnQueue();
    report(TarvikLinkState::failed("too many attempts"));
    return false;
}

void TarvikLinkRelay::peerLeft()
{
    m_session.reset();
    if (!dropExchange())
        return;
    const bool wasConnected = std::exchange(m_connected, false);
    if (m_role == TarvikLinkRole::host) {
        if (wasConnected)
            report(TarvikLinkState::waiting(m_code->display()));
    } else if (wasConnected) {
        stopOnQueue();
        report(TarvikLinkState::failed("disconnected"));
    }
}

void TarvikLinkRelay::lost(std::uint64_t generation, std::string reason)
{
    if (generation != m_generation || m_closed)
        return;
    m_socket.reset();
    m_session.reset();
    if (!dropExchange())
        return;
    if (m_reconnects < m_options.reconnectAttempts) {
        const auto delay = m_options.backOff * (1 << m_reconnects);
        ++m_reconnects;
        ++m_generation;
        m_reconnectTimer = m_queue.after(delay, [this, generation = m_generation] {
            if (generation == m_generation && !m_closed)
                open();
        });
        return;
    }
    m_closed = true;
    m_connected = false;
    report(TarvikLinkState::failed(reason));
    m_onFrame = nullptr;
}

void TarvikLinkRelay::transmit(std::uint8_t kind, const tarvik::Bytes& body)
{
    if (!m_socket)
        return;
    std::string message(1, static_cast<char>(kind));
    message.append(reinterpret_cast<const char*>(body.data()), body.size());
    m_socket->send(std::move(message), true);
}
