#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Link/LinkClient.hpp"
#include "TarvikKit/Link/LinkRelay.hpp"
#include "TarvikKit/Link/LinkState.hpp"
#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikViews/Observation.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The phone side of pairing: it finds the computers that offer pairing on the local network, lets
// the person pick one and type the code the computer shows, and connects directly to the picked
// one or, with none picked, through the relay as the guest. It keeps the brain the computer sends,
// counts its components, and sends build and test requests and chat turns to it.
//
// Lives on the main thread; the links' reports reach it through its main queue.
class TarvikPairingModel {
public:
    explicit TarvikPairingModel(std::string deviceName, tarvik::MainQueue& queue = tarvik::MainQueue::shared(),
                                TarvikLinkClient::Options local = {});
    ~TarvikPairingModel();
    TarvikPairingModel(const TarvikPairingModel&) = delete;
    TarvikPairingModel& operator=(const TarvikPairingModel&) = delete;

    const tarvik::Uuid id = tarvik::Uuid::random();
    tarvik::views::Tracked<std::vector<TarvikLinkPeer>> peers;
    tarvik::views::Tracked<TarvikLinkState> state{TarvikLinkState::idle()};
    tarvik::views::Tracked<std::optional<TarvikLinkPeer>> chosen;
    // Exactly as typed.
    tarvik::views::Tracked<std::string> code;
    // The computer's project brain; none until one arrives, and none after one that does not read.
    tarvik::views::Tracked<std::optional<TarvikBrain>> brain;
    tarvik::views::Tracked<std::optional<int>> componentCount;
    tarvik::views::Tracked<bool> viaRelay{false};
    const std::string deviceName;

    // Whether `code` reads as a pairing code.
    bool canConnect() const;
    void look();
    void stopLooking();
    void connect();
    void disconnect();
    // A build or test request, through the link in use; a link with no connection drops it.
    void ask(const std::string& recipe);
    // A chat turn written on the phone; sent only while connected.
    void mirror(const TarvikLinkTurn& turn);

private:
    void received(const TarvikLinkFrame& frame);
    // Runs `change` on the main queue while the model lives.
    std::function<void(std::function<void(TarvikPairingModel&)>)> onMain();

    tarvik::MainQueue& m_queue;
    std::shared_ptr<TarvikPairingModel*> m_self = std::make_shared<TarvikPairingModel*>(this);
    TarvikLinkClient m_client;
    TarvikLinkRelay m_relay;
};
