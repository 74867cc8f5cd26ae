#pragma once

#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikKit/Trust/Instruction.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAgentDefinition;

// Two rules that contradict each other: one forbids what the other asks for.
struct TarvikRuleConflict {
    // How the person settles a contradiction.
#define TARVIK_ENUMERATE_RULE_RESOLUTION(X) X(onceForThisTask) X(changeTheStandingRule) X(keepTheStandingRule)
    enum class Resolution { TARVIK_ENUMERATE_RULE_RESOLUTION(TARVIK_ENUM_CASE) };

    tarvik::Uuid id;
    TarvikRule standing;
    TarvikRule arriving;
    // The subject words both rules speak of, sorted.
    std::vector<std::string> evidence;

    friend bool operator==(const TarvikRuleConflict&, const TarvikRuleConflict&) = default;
};

TARVIK_ENUM_NAMES(TarvikRuleConflict::Resolution, TARVIK_ENUMERATE_RULE_RESOLUTION)

// Which rules bind a piece of work, how they are told to a model, and the contradictions between
// a rule arriving now and the rules standing. Pure functions; callers hold the rule lists.
namespace TarvikRuleEngine {

// The texts whose presence makes a rule forbid something, matched anywhere in the lower-cased text.
inline constexpr std::array<std::string_view, 8> prohibitions{
    "never", "don't", "do not", "must not", "no ", "avoid", "forbidden", "not allowed",
};

// The rules that apply to work on these paths, by this agent, for this task: by origin, then from
// the broadest scope to the narrowest, otherwise in the given order.
std::vector<TarvikRule> relevant(const std::vector<TarvikRule>& rules, const std::set<std::string>& files,
                                 const TarvikAgentDefinition* agent, const std::optional<tarvik::Uuid>& taskID);

// The hard rules as one instruction, then the soft ones as another; a group without rules gives none.
std::vector<TarvikInstruction> instructions(const std::vector<TarvikRule>& rules);

// A conflict when exactly one of the two texts forbids something and both speak of a common
// subject; nothing otherwise.
std::optional<TarvikRuleConflict> conflict(const TarvikRule& standing, const TarvikRule& arriving);

// The conflicts of the arriving rule with each standing rule, in the standing rules' order.
std::vector<TarvikRuleConflict> conflicts(const TarvikRule& arriving, const std::vector<TarvikRule>& standing);

// The rule list once the person has settled the conflict as chosen.
std::vector<TarvikRule> resolve(const TarvikRuleConflict& conflict, TarvikRuleConflict::Resolution resolution,
                                const std::optional<tarvik::Uuid>& taskID, std::vector<TarvikRule> rules);

// The words a text is about: its lower-cased pieces between characters that are neither letters,
// marks nor numbers, longer than two characters and not among the words that only shape a sentence.
std::set<std::string> subject(std::string_view text);

} // namespace TarvikRuleEngine
