#pragma once

#include "TarvikMacApp/Pipeline/ChatRun.hpp"
#include "TarvikPlatform/Uuid.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TarvikLinkTurn;

// What a model sees besides the tools: the system texts of an agent and of a team, the paragraphs
// on colleagues and connected services, and the conversation itself.
namespace TarvikMacChatRun {

// Who the agent is when asked; the last paragraph of every brief. Made once, on first use.
const std::string& whoYouAre();

// The system text of one agent, from the agent catalogue. Main thread only.
std::string brief(std::string_view agentID);
// The system text of a team chat. Main thread only.
std::string brief(std::string_view teamName, const std::vector<std::string>& members);
// What to do with a request outside the agent's craft, and whom it may point to. Main thread only.
std::string whenItIsNotYours(const std::vector<std::string>& hired, const std::vector<std::string>& catalogue);
// Which outside services the agent can and cannot use.
std::string reach(const std::set<TarvikConnectorKind>& connected);
// The stored turns, followed by the question as the person's new turn unless the last stored turn
// already is the person's or the question is blank.
std::vector<TarvikLinkTurn> conversation(const std::vector<TarvikLinkTurn>& turns, const std::string& asking,
                                         const tarvik::Uuid& chat);
// Sends one fixed request to the build function and sums up the raw answer on one line; for
// checking the wire by hand. Never throws.
std::string dump(std::string_view model, std::string_view token, bool stream, const std::optional<std::string>& wireID,
                 std::stop_token stop = {}, const Connection& connection = Connection::standard());

} // namespace TarvikMacChatRun
