/*
 * Builds the messenger's rows from the system state document and the roster. make() wraps a page
 * whose timeline calls peers() again at each tick and hands the rows to the messenger screen.
 * peers() starts from the rows of the characters page, adds one for each further chat that has a
 * message, and sorts them by last message. The state is read through the central model at each
 * tick, so the model must outlive the page.
 */
#include "TarvikMacApp/Gallery/MessengerDemo.hpp"

#include "TarvikMacApp/Gallery/AgentChatDemo.hpp"
#include "TarvikMacApp/Gallery/CharactersDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikUI/Chat/MessengerScreen.hpp"
#include "TarvikUI/Team/TeamModel.hpp"
#include "TarvikViews/TimelineView.hpp"

#include <algorithm>

using namespace tarvik::views;

namespace {

// Chats change in other windows and are written into the document without notice; the list reads
// them again this often while its window is on screen.
constexpr double rereadInterval = 1;

constexpr std::string_view teamPrefix = "team:";

// The peer of a kept chat whose agent or team is no longer on the roster.
TarvikChatPeer formerPeer(const std::string& key, const std::vector<TarvikChatMessage>& messages,
                          const std::set<std::string>& working)
{
    // The caller passes chats with at least one message, which back() needs. A key such as
    // "team:Design" gives a team named "Design"; any other key is looked up in the roster's
    // entries before it is taken for a custom agent.
    TarvikChatPeer peer;
    peer.id = key;
    peer.presence = working.contains(key) ? TarvikPresence::busy : TarvikPresence::online;
    peer.lastMessage = messages.back().text;
    peer.lastAt = messages.back().at;
    if (key.starts_with(teamPrefix)) {
        peer.name = key.substr(teamPrefix.size());
        peer.kind = TarvikChatPeer::Team{0};
        return peer;
    }
    if (const auto entry = TarvikAgentRoster::entry(key)) {
        peer.name = entry->look.name;
        peer.handle = entry->handle();
        peer.kind = TarvikChatPeer::Agent{entry->look};
        return peer;
    }
    // The name the agent last answered under, else its id.
    peer.name = key;
    // Read from the newest message back, so a renamed agent goes by its latest name.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (const auto* agent = std::get_if<TarvikChatMessage::Agent>(&message->author);
            agent && agent->id == key && !agent->name.empty()) {
            peer.name = agent->name;
            break;
        }
    peer.kind = TarvikChatPeer::Agent{TarvikAgentPalette::custom(key, peer.name, key, "custom")};
    return peer;
}

struct MessengerPage {
    TarvikMacModel* model;
    std::function<void()> close;

    View body(ViewContext&) const
    {
        TarvikMacModel* central = model;
        const auto closeWindow = close;
        return View(TimelineView{
            {.minimumInterval = rereadInterval}, [central, closeWindow](tarvik::Date) {
                // Stands in while the model has no state; it is static because peers() takes a
                // reference.
                static const TarvikSystemState none;
                const TarvikSystemState* state = central->systemState();
                return View(TarvikMessengerScreen{
                    TarvikMessengerDemo::peers(state ? *state : none, central->team.get()->working.get()),
                    [central](const TarvikChatPeer& peer) { openGalleryChat(*central, peer); }, closeWindow});
            }});
    }
};

} // namespace

std::vector<TarvikChatPeer> TarvikMessengerDemo::peers(const TarvikSystemState& state,
                                                       const std::set<std::string>& working)
{
    std::vector<TarvikChatPeer> peers = TarvikCharactersDemo::peers(state, working);
    // The ids that already have a row, so that a roster agent's chat does not get a second one
    // below.
    std::set<std::string> listed;
    for (const auto& peer : peers)
        listed.insert(peer.id);
    for (const auto& [key, messages] : state.chats)
        if (!messages.empty() && !listed.contains(key))
            peers.push_back(formerPeer(key, messages, working));
    std::ranges::stable_sort(peers, [](const TarvikChatPeer& left, const TarvikChatPeer& right) {
        // A dated row goes before an undated one. Two undated rows compare as equal, which lets
        // the stable sort keep their order.
        if (!left.lastAt || !right.lastAt)
            return left.lastAt.has_value() && !right.lastAt.has_value();
        return left.lastAt->sinceReferenceDate > right.lastAt->sinceReferenceDate;
    });
    return peers;
}

View TarvikMessengerDemo::make(TarvikMacModel& model, std::function<void()> close)
{
    return View(MessengerPage{&model, std::move(close)});
}
