#pragma once

#include "TarvikMacApp/Pipeline/ChatRun.hpp"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Who answers a message sent to the router, and how an agent passes work to a colleague.
namespace TarvikMacRouting {

// The dispatcher's answer: who answers, a sentence on why, and who would have fitted better.
struct Decision {
    std::string agent;
    std::string because;
    std::optional<std::string> suggested;
    std::optional<std::string> createInstead;
    friend bool operator==(const Decision&, const Decision&) = default;
};

// Work passed to a colleague in the last line of a reply.
struct Handoff {
    std::string to;
    std::string request;
    friend bool operator==(const Handoff&, const Handoff&) = default;
};

// Asks the model once which agent answers `question`. Nothing, without a model call, when there is
// no token or no team; nothing when the call fails or its answer holds no usable decision. The
// rosters read the agent catalogue, so the caller must be where those lookups may run; the model
// call blocks.
std::optional<Decision> pick(const std::string& question, const std::vector<std::string>& team,
                             const std::vector<std::string>& catalogue, const std::optional<std::string>& token,
                             std::string_view model, std::stop_token stop = {},
                             const TarvikMacChatRun::Connection& connection = TarvikMacChatRun::Connection::standard());

// The two halves of `pick`, for a caller that must not block where the rosters are read: the
// dispatcher's question, which reads the agent catalogue, and the model call that answers it, which
// blocks and may run on any thread.
std::string prompt(const std::string& question, const std::vector<std::string>& team,
                   const std::vector<std::string>& catalogue);
std::optional<Decision> decide(
    const std::string& prompt, const std::vector<std::string>& team, const std::vector<std::string>& catalogue,
    const std::string& token, std::string_view model, std::stop_token stop = {},
    const TarvikMacChatRun::Connection& connection = TarvikMacChatRun::Connection::standard());

// The paragraph that tells an agent how to hand work to the colleagues named; nothing for none.
std::optional<std::string> handoffRule(const std::vector<std::string>& colleagues);

// The reply without its hand-off line, and the hand-off, when its last line is a well-formed one
// naming a member of `team`; otherwise the text unchanged and no hand-off.
std::pair<std::string, std::optional<Handoff>> handoff(const std::string& text, const std::vector<std::string>& team);

} // namespace TarvikMacRouting
