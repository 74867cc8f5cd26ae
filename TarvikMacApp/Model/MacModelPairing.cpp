#include "TarvikKit/Brain/BrainText.hpp"
#include "TarvikKit/Link/LinkCodec.hpp"
#include "TarvikMacApp/Library/ComputerName.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/RequestLimits.hpp"

namespace {

// How far along a link is: a phone connected, then one connecting, then a code waiting for one,
// then a failure.
int macPairingProgress(const TarvikLinkState& state)
{
    switch (state.kind()) {
    case TarvikLinkState::Kind::idle: return 0;
    case TarvikLinkState::Kind::failed: return 1;
    case TarvikLinkState::Kind::waiting: return 2;
    case TarvikLinkState::Kind::connecting: return 3;
    case TarvikLinkState::Kind::connected: return 4;
    }
    return 0;
}

} // namespace

void TarvikMacModel::startPairing(std::optional<TarvikPairingCode> code)
{
    const std::string name = computerName().value_or("This computer");
    const TarvikPairingCode used = code ? *code : TarvikPairingCode::generate();
    pairingCode = used;
    const std::uint64_t number = ++m_pairings;
    m_hostLink = std::nullopt;
    m_relayLink = std::nullopt;
    // The links call back from their own threads, which may outlive the model's other parts.
    const auto onState = [post = mainPoster(), number](PairingLink from) {
        return [post, number, from](TarvikLinkState state) {
            post([state = std::move(state), number, from](TarvikMacModel& model) {
                model.linkReport(number, from, state);
            });
        };
    };
    const auto onFrame = [post = mainPoster()](TarvikLinkFrame frame) {
        post([frame = std::move(frame)](TarvikMacModel& model) { model.received(frame); });
    };
    // One code, one allowance of guesses, whichever path each guess comes by.
    const auto guesses = std::make_shared<TarvikPairingGuesses>();
    try {
        host.start(name, used, onState(PairingLink::host), onFrame, guesses);
    } catch (const std::exception&) {
        // Pairing goes on through the relay alone.
    }
    relay.start(TarvikLinkRole::host, used, name, onState(PairingLink::relay), onFrame, guesses);
}

void TarvikMacModel::linkReport(std::uint64_t number, PairingLink from, const TarvikLinkState& state)
{
    if (number != m_pairings)
        return;
    // A code that was guessed at too often is given up on both links; "Try again" makes a new one.
    // The pairing ends with it, so that a report the other link still had on its way is dropped.
    if (state == TarvikLinkState::failed("too many attempts")) {
        ++m_pairings;
        host.stop();
        relay.stop();
        link = state;
        return;
    }
    (from == PairingLink::host ? m_hostLink : m_relayLink) = state;
    const std::optional<TarvikLinkState>& other = from == PairingLink::host ? m_relayLink : m_hostLink;
    // One state for both links, the one further along: a renewed wait or a failure on one hides
    // neither a phone on the other nor the code the other still waits with, and a phone that left
    // one link leaves the code shown while both wait again.
    link = other && macPairingProgress(*other) > macPairingProgress(state) ? *other : state;
}

void TarvikMacModel::stopPairing()
{
    ++m_pairings;
    m_hostLink = std::nullopt;
    m_relayLink = std::nullopt;
    host.stop();
    relay.stop();
    pairingCode = std::nullopt;
    link = TarvikLinkState::idle();
}

void TarvikMacModel::sendToPhone(const TarvikLinkFrame& frame)
{
    host.send(frame);
    relay.send(frame);
}

std::string TarvikMacModel::phoneTurnTooLong(std::size_t bytes)
{
    const auto kilobytes = [](std::size_t size) { return std::to_string((size + 1023) / 1024) + " KB"; };
    return "This message was not sent: a message can be at most " + kilobytes(tarvik::http::maxMessageBytes) +
           ", and this one is " + kilobytes(bytes) + ".";
}

void TarvikMacModel::received(const TarvikLinkFrame& frame)
{
    if (frame.as<TarvikLinkFrame::Handshake>()) {
        const auto& known = brain.peek();
        if (!known)
            return;
        const std::string document = TarvikBrainText::write(*known);
        const TarvikLinkFrame system{TarvikLinkFrame::System{tarvik::Bytes(document.begin(), document.end())}};
        // A brain too big for one frame is said so on the console rather than sent cut short.
        if (const std::size_t size = system.json().size(); size > TarvikLinkCodec::maximumFrame) {
            extendOutput("The project brain is too large to send to the phone (" + std::to_string(size) +
                         " bytes; the link carries at most " + std::to_string(TarvikLinkCodec::maximumFrame) + ").\n");
            return;
        }
        sendToPhone(system);
    } else if (const auto* request = frame.as<TarvikLinkFrame::Run>()) {
        const auto& open = project.peek();
        if (!open)
            return;
        const auto command = request->recipe == "test" ? open->testCommand() : open->buildCommand();
        if (command)
            run(*command);
    } else if (const auto* arrived = frame.as<TarvikLinkFrame::Turn>()) {
        // Whatever the phone claims, its turns are the person's own words: never an agent's, and
        // never evidence a model would take as fetched material.
        TarvikLinkTurn turn = arrived->turn;
        // The phone keeps to the composer's limit too; a longer turn is not filed, and the phone
        // hears why.
        if (turn.text.size() > tarvik::http::maxMessageBytes) {
            sendToPhone({TarvikLinkFrame::Output{phoneTurnTooLong(turn.text.size())}});
            return;
        }
        turn.author = TarvikLinkTurn::Author::person;
        turn.agent.reset();
        turn.evidence.reset();
        remember(turn);
        pane = Pane::chat;
    } else if (frame.as<TarvikLinkFrame::Ping>()) {
        sendToPhone({TarvikLinkFrame::Pong{}});
    }
}
