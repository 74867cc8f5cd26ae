/*
 * Pairs this device with another by a typed code and keeps what the screens show about the link.
 * `connect` picks the direct client or the relay and notes the choice in `viaRelay`, which `ask`
 * and `mirror` follow when they send. Callbacks from either one go through `onMain`, so the fields
 * are changed on the queue and only while the model exists.
 */
#include "TarvikUI/TarvikPairing/PairingModel.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

TarvikPairingModel::TarvikPairingModel(std::string deviceName, tarvik::MainQueue& queue,
                                       TarvikLinkClient::Options local)
    : deviceName(std::move(deviceName)),
      m_queue(queue),
      m_client(std::move(local)),
      m_relay(TarvikSupabaseConfig::linkRelayURL())
{}

// Changes already posted find the null pointer and do nothing.
TarvikPairingModel::~TarvikPairingModel()
{
    *m_self = nullptr;
}

std::function<void(std::function<void(TarvikPairingModel&)>)> TarvikPairingModel::onMain()
{
    // Holds the model weakly, so a waiting change does not prolong anything. The check and the
    // change run in one posted step, so the model has to be destroyed on the queue's thread as
    // well.
    return [post = m_queue.poster(),
            self = std::weak_ptr<TarvikPairingModel*>(m_self)](std::function<void(TarvikPairingModel&)> change) {
        post([self, change = std::move(change)] {
            if (const auto alive = self.lock(); alive && *alive)
                change(**alive);
        });
    };
}

bool TarvikPairingModel::canConnect() const
{
    return TarvikPairingCode::parse(code.get()).has_value();
}

void TarvikPairingModel::look()
{
    m_client.browse([main = onMain()](std::vector<TarvikLinkPeer> found) {
        main([found = std::move(found)](TarvikPairingModel& model) { model.peers = found; });
    });
}

void TarvikPairingModel::stopLooking()
{
    m_client.stopBrowsing();
}

void TarvikPairingModel::connect()
{
    // A code that does not parse leaves the link and all fields as they are.
    const auto parsed = TarvikPairingCode::parse(code.peek());
    if (!parsed)
        return;
    const auto main = onMain();
    auto onState = [main](TarvikLinkState reported) {
        main([reported = std::move(reported)](TarvikPairingModel& model) { model.state = reported; });
    };
    auto onFrame = [main](TarvikLinkFrame frame) {
        main([frame = std::move(frame)](TarvikPairingModel& model) { model.received(frame); });
    };
    // Without a chosen peer the relay carries the link, with this device as guest.
    if (!chosen.peek()) {
        viaRelay = true;
        m_relay.start(TarvikLinkRole::guest, *parsed, deviceName, std::move(onState), std::move(onFrame));
    } else {
        viaRelay = false;
        m_client.connect(*chosen.peek(), *parsed, deviceName, std::move(onState), std::move(onFrame));
    }
}

void TarvikPairingModel::disconnect()
{
    // Both are stopped, whichever carried the link.
    m_client.disconnect();
    m_relay.stop();
    state = TarvikLinkState::idle();
    componentCount = std::nullopt;
    viaRelay = false;
}

void TarvikPairingModel::ask(const std::string& recipe)
{
    const TarvikLinkFrame frame{TarvikLinkFrame::Run{recipe}};
    if (viaRelay.peek())
        m_relay.send(frame);
    else
        m_client.send(frame);
}

void TarvikPairingModel::mirror(const TarvikLinkTurn& turn)
{
    // Turns that come while there is no connection are dropped, not kept for later.
    if (!state.peek().isConnected())
        return;
    const TarvikLinkFrame frame{TarvikLinkFrame::Turn{turn}};
    if (viaRelay.peek())
        m_relay.send(frame);
    else
        m_client.send(frame);
}

void TarvikPairingModel::received(const TarvikLinkFrame& frame)
{
    const auto* system = frame.as<TarvikLinkFrame::System>();
    if (!system)
        return;
    // The brain is read only to count its components; it is kept nowhere and shown to no model.
    const auto document = tarvik::json::parseOrNothing(
        std::string_view(reinterpret_cast<const char*>(system->data.data()), system->data.size()));
    // Data that is no object with a text `name` does not count as a brain and clears the count.
    if (!document || !document->is_object() || !document->contains("name") || !(*document)["name"].is_string()) {
        componentCount = std::nullopt;
        return;
    }
    const auto components = document->find("components");
    // Two entries in `components` give 2; a brain without such an array gives 0, which differs
    // from no count.
    componentCount = components != document->end() && components->is_array() ? static_cast<int>(components->size()) : 0;
}
