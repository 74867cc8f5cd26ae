#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// Keeps a team agent from presenting itself as the model or the company behind it.
namespace TarvikIdentityGuard {

// The paragraph every team agent's system prompt ends with, line break first.
extern const std::string_view instruction;

// "I'm <name>, an agent on your team in Tarvik."
std::string replacement(std::string_view name);
// Whether the sentence names a model or a maker while the speaker speaks of itself. Both are
// found as whole words, so "him" is not "im" and "Llamas" is not "llama".
bool isSelfDescription(std::string_view sentence);
// The reply with its first self-description replaced by the replacement sentence and later ones
// dropped; a reply without one comes back unchanged.
std::string clean(std::string_view reply, std::string_view name);

} // namespace TarvikIdentityGuard

// Which team role a text calls for, the words that show it, and whether the team has it already.
struct TarvikHiringNeed {
    std::string role; // a role's raw name, never "custom"
    std::vector<std::string> because;
    bool alreadyCovered = false;

    bool shouldHire() const { return !alreadyCovered; }

    friend bool operator==(const TarvikHiringNeed&, const TarvikHiringNeed&) = default;
};

namespace TarvikHiring {

// None unless the role reader reads a role other than custom with confidence of at least one half.
std::optional<TarvikHiringNeed> need(std::string_view text, const std::set<std::string>& have);

} // namespace TarvikHiring
