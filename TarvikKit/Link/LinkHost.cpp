#include "TarvikKit/Link/LinkHost.hpp"

#include "TarvikPlatform/PskTls.hpp"

TarvikLinkHost::TarvikLinkHost() : TarvikLinkHost(Options{})
{}

TarvikLinkHost::TarvikLinkHost(Options options) : m_options(std::move(options))
{}

tarvik::ServiceDiscovery& TarvikLinkHost::discovery()
{
    // Made on first use: a model that never pairs never talks to the daemon.
    if (!m_options.discovery)
        m_options.discovery = tarvik::ServiceDiscovery::system();
    return *m_options.discovery;
}

TarvikLinkHost::~TarvikLinkHost()
{
    closeListener();
}

void TarvikLinkHost::start(const std::string& name, const TarvikPairingCode& code, StateCallback onState,
                           FrameCallback onFrame, std::shared_ptr<TarvikPairingGuesses> guesses)
{
    closeListener();
    std::uint64_t hosting = 0;
    {
        std::lock_guard lock(m_mutex);
        hosting = ++m_starts;
    }
    if (!guesses)
        guesses = std::make_shared<TarvikPairingGuesses>();
    m_queue.post([this, hosting, name, code, onState, onFrame, guesses] {
        m_channel.reset();
        m_hosting = hosting;
        m_name = name;
        m_code = code;
        m_onState = onState;
        m_onFrame = onFrame;
        m_guesses = guesses;
    });
    const auto listen = [this, hosting](const std::string& address) {
        return std::make_unique<tarvik::TcpListener>(
            address, 0, [this, hosting, post = m_queue.poster()](tarvik::UniqueFd socket) {
                post([this, hosting, socket = std::make_shared<tarvik::UniqueFd>(std::move(socket))] {
                    accepted(hosting, std::move(*socket));
                });
            });
    };
    auto listener = listen(m_options.address);
    auto advert = discovery().advertise(name, std::string(TarvikLinkService::type), listener->port());
    // Unadvertised, no phone on the network can find this computer, so nothing there is let in:
    // only this computer's own loopback is listened on.
    if (!advert && m_options.address != loopbackAddress)
        listener = listen(std::string(loopbackAddress));
    {
        std::lock_guard lock(m_mutex);
        m_port = listener->port();
        m_listener = std::move(listener);
        m_advert = std::move(advert);
    }
    m_queue.post([this, hosting] {
        if (hosting == m_hosting)
            report(TarvikLinkState::waiting(m_code->display()));
    });
}

void TarvikLinkHost::stop()
{
    closeListener();
    m_queue.post([this] {
        m_hosting = 0;
        m_channel.reset();
    });
}

void TarvikLinkHost::send(const TarvikLinkFrame& frame)
{
    m_queue.post([this, frame] {
        if (m_channel)
            m_channel->send(frame);
    });
}

std::uint16_t TarvikLinkHost::port() const
{
    std::lock_guard lock(m_mutex);
    return m_port;
}

void TarvikLinkHost::closeListener()
{
    std::unique_ptr<tarvik::TcpListener> listener;
    std::unique_ptr<tarvik::ServiceDiscovery::Handle> advert;
    {
        std::lock_guard lock(m_mutex);
        listener = std::move(m_listener);
        advert = std::move(m_advert);
        m_port = 0;
    }
}

void TarvikLinkHost::report(TarvikLinkState state)
{
    if (m_onState)
        m_onState(std::move(state));
}

void TarvikLinkHost::accepted(std::uint64_t hosting, tarvik::UniqueFd socket)
{
    // A phone already connected keeps its channel; the newcomer's socket is closed here.
    if (hosting != m_hosting || m_channel || !m_code)
        return;
    const std::uint64_t number = ++m_channelNumber;
    const auto post = m_queue.poster();
    m_channel = std::make_unique<TarvikLinkChannel>(
        std::move(socket), TarvikLinkRole::host, *m_code, m_options.handshakeTimeout,
        [this, post, number](TarvikLinkFrame frame) {
            post([this, number, frame = std::move(frame)]() mutable { handle(number, std::move(frame)); });
        },
        [this, post, number](std::optional<std::string> reason) {
            post([this, number, reason = std::move(reason)] { dropped(number, reason); });
        });
}

void TarvikLinkHost::handle(std::uint64_t channel, TarvikLinkFrame frame)
{
    if (channel != m_channelNumber || !m_channel)
        return;
    if (const auto* handshake = frame.as<TarvikLinkFrame::Handshake>()) {
        report(TarvikLinkState::connected(handshake->device));
        m_channel->send({TarvikLinkFrame::Hello{m_name, std::nullopt}});
    }
    if (m_onFrame)
        m_onFrame(std::move(frame));
}

void TarvikLinkHost::dropped(std::uint64_t channel, const std::optional<std::string>& reason)
{
    // The close of a channel this host let go of (by a stop or a restart) is no attempt.
    if (channel != m_channelNumber || !m_channel)
        return;
    m_channel.reset();
    // Only a peer that answered with a share of its own made a guess at the code; a connection
    // that closed before that, or a phone that paired and left, spent none.
    if (reason == TarvikLinkChannel::wrongCode && !m_guesses->spend()) {
        closeListener();
        m_hosting = 0;
        report(TarvikLinkState::failed("too many attempts"));
        return;
    }
    if (m_code)
        report(TarvikLinkState::waiting(m_code->display()));
}
