/*
 * Drives two links, a local client and a relay, and turns their reports into changes of the
 * observed fields. Each report is posted to the main queue with a weak handle to the model, so one
 * that arrives late changes nothing. Connecting picks the link by whether a computer is chosen and
 * notes the pick in viaRelay, which later sends read to take the same link.
 */
#include "TarvikUI/Pairing/PairingModel.hpp"

#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

TarvikPairingModel::TarvikPairingModel(std::string deviceName, tarvik::MainQueue& queue,
                                       TarvikLinkClient::Options local)
    : deviceName(std::move(deviceName)),
      m_queue(queue),
      m_client(std::move(local)),
      m_relay(TarvikSupabaseConfig::linkRelayURL())
{}

// The links are destroyed after this body and before m_self, so the handle can still be locked
// while they go down. The null tells a change that runs then to leave the model alone.
TarvikPairingModel::~TarvikPairingModel()
{
    *m_self = nullptr;
}

std::function<void(std::function<void(TarvikPairingModel&)>)> TarvikPairingModel::onMain()
{
    return [post = m_queue.poster(),
            self = std::weak_ptr<TarvikPairingModel*>(m_self)](std::function<void(TarvikPairingModel&)> change) {
        // Whether the model lives is tested when the change runs on the main queue, not when it is
        // posted, because the model may go away in between.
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

// Does nothing when the code does not parse. The callbacks capture the poster and not the model,
// so the links may keep them beyond its life.
void TarvikPairingModel::connect()
{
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
    if (!chosen.peek()) {
        viaRelay = true;
        m_relay.start(TarvikLinkRole::guest, *parsed, deviceName, std::move(onState), std::move(onFrame));
    } else {
        viaRelay = false;
        m_client.connect(*chosen.peek(), *parsed, deviceName, std::move(onState), std::move(onFrame));
    }
}

// Ends both links whichever was in use.
void TarvikPairingModel::disconnect()
{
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
    if (!state.peek().isConnected())
        return;
    const TarvikLinkFrame frame{TarvikLinkFrame::Turn{turn}};
    if (viaRelay.peek())
        m_relay.send(frame);
    else
        m_client.send(frame);
}

// Frames other than System are ignored. The count and the brain change together: a brain with 12
// components gives 12, and one that does not read clears both.
void TarvikPairingModel::received(const TarvikLinkFrame& frame)
{
    const auto* system = frame.as<TarvikLinkFrame::System>();
    if (!system)
        return;
    // Read strictly: a document that does not read as a brain is no brain, whatever part of it did.
    std::optional<TarvikBrain> arrived;
    try {
        arrived = TarvikBrainText::read(
            std::string_view(reinterpret_cast<const char*>(system->data.data()), system->data.size()));
    } catch (const tarvik::json::DecodeError&) {}
    // Counted before the move on the next line empties `arrived`.
    componentCount = arrived ? std::optional<int>(static_cast<int>(arrived->components.size())) : std::nullopt;
    brain = std::move(arrived);
}
