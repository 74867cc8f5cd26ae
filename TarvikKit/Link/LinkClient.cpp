/*
 * Finds computers through service discovery and runs the guest end of one link at a time. The link
 * calls only post jobs to m_queue, so the channel, its number and the link callbacks are touched
 * there without a lock, while the browse handle has its own mutex. connect dials, builds the
 * channel and queues the handshake; frames and the close come back through handle and dropped.
 * Both compare channel numbers, so jobs left by an earlier channel do nothing.
 */
#include "TarvikKit/Link/LinkClient.hpp"

#include "TarvikPlatform/PskTls.hpp"

#include <algorithm>
#include <system_error>

TarvikLinkClient::TarvikLinkClient() : TarvikLinkClient(Options{})
{}

TarvikLinkClient::TarvikLinkClient(Options options) : m_options(std::move(options))
{}

tarvik::ServiceDiscovery& TarvikLinkClient::discovery()
{
    // Made on first use: a model that never pairs never talks to the daemon.
    if (!m_options.discovery)
        m_options.discovery = tarvik::ServiceDiscovery::system();
    return *m_options.discovery;
}

TarvikLinkClient::~TarvikLinkClient()
{
    stopBrowsing();
}

void TarvikLinkClient::browse(PeersCallback onPeers)
{
    auto handle = discovery().browse(
        std::string(TarvikLinkService::type),
        [onPeers = std::move(onPeers)](std::vector<tarvik::ServiceDiscovery::Found> found) {
            std::vector<TarvikLinkPeer> peers;
            for (auto& service : found)
                peers.push_back({service.name, {service.host, service.port}});
            // Stable, so computers with the same name keep the order in which discovery listed
            // them.
            std::stable_sort(peers.begin(), peers.end(), [](const TarvikLinkPeer& left, const TarvikLinkPeer& right) {
                return left.name < right.name;
            });
            if (onPeers)
                onPeers(std::move(peers));
        });
    std::lock_guard lock(m_browseMutex);
    m_browse = std::move(handle);
}

void TarvikLinkClient::stopBrowsing()
{
    // Declared before the lock and so destroyed after it: the old handle goes away with the mutex
    // already free.
    std::unique_ptr<tarvik::ServiceDiscovery::Handle> ended;
    std::lock_guard lock(m_browseMutex);
    ended = std::move(m_browse);
}

void TarvikLinkClient::connect(const TarvikLinkPeer& peer, const TarvikPairingCode& code, const std::string& device,
                               StateCallback onState, FrameCallback onFrame)
{
    m_queue.post([this, peer, code, device, onState = std::move(onState), onFrame = std::move(onFrame)] {
        m_channel.reset();
        m_onState = onState;
        m_onFrame = onFrame;
        report(TarvikLinkState::connecting());
        // Counted before dialling: after a second connect the number is 2, and a frame still
        // queued from channel 1 is ignored.
        const std::uint64_t number = ++m_channelNumber;
        tarvik::UniqueFd socket;
        try {
            // Dialling holds up the queue, so a send or disconnect posted meanwhile runs only
            // after it. On failure m_channel stays null and those calls do nothing.
            socket = tarvik::connectTcp(peer.endpoint.host, peer.endpoint.port, m_options.handshakeTimeout);
        } catch (const std::system_error& error) {
            report(TarvikLinkState::failed(error.code().message()));
            return;
        }
        const auto post = m_queue.poster();
        m_channel = std::make_unique<TarvikLinkChannel>(
            std::move(socket), TarvikLinkRole::guest, code, m_options.handshakeTimeout,
            [this, post, number](TarvikLinkFrame frame) {
                post([this, number, frame = std::move(frame)]() mutable { handle(number, std::move(frame)); });
            },
            [this, post, number](std::optional<std::string> reason) {
                post([this, number, reason = std::move(reason)]() mutable { dropped(number, std::move(reason)); });
            });
        // Held by the connection until TLS is up, and dropped if it never comes up.
        m_channel->send({TarvikLinkFrame::Handshake{device}});
    });
}

void TarvikLinkClient::send(const TarvikLinkFrame& frame)
{
    m_queue.post([this, frame] {
        if (m_channel)
            m_channel->send(frame);
    });
}

void TarvikLinkClient::disconnect()
{
    // The channel is closed but kept, since dropped reports the end only while m_channel is set.
    m_queue.post([this] {
        if (m_channel)
            m_channel->close();
    });
}

void TarvikLinkClient::report(TarvikLinkState state)
{
    if (m_onState)
        m_onState(std::move(state));
}

void TarvikLinkClient::handle(std::uint64_t channel, TarvikLinkFrame frame)
{
    if (channel != m_channelNumber)
        return;
    // The link counts as connected at the hello, not once the socket is open. The report comes
    // before the frame is moved on, because hello points into it.
    if (const auto* hello = frame.as<TarvikLinkFrame::Hello>())
        report(TarvikLinkState::connected(hello->machine));
    if (m_onFrame)
        m_onFrame(std::move(frame));
}

void TarvikLinkClient::dropped(std::uint64_t channel, std::optional<std::string> reason)
{
    if (channel != m_channelNumber || !m_channel)
        return;
    m_channel.reset();
    report(TarvikLinkState::failed(reason.value_or("disconnected")));
}
