#include "TarvikKit/Rules/RuleEngine.hpp"

#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>

using namespace std::string_view_literals;

namespace {

// Words that say how, not what: they never make two rules speak of the same thing.
constexpr std::array stopWords{
    "the"sv, "a"sv,      "an"sv,   "use"sv,    "using"sv, "for"sv,   "this"sv, "that"sv,   "with"sv,    "to"sv,
    "in"sv,  "on"sv,     "of"sv,   "and"sv,    "or"sv,    "is"sv,    "are"sv,  "be"sv,     "it"sv,      "we"sv,
    "you"sv, "should"sv, "must"sv, "never"sv,  "not"sv,   "don't"sv, "do"sv,   "always"sv, "avoid"sv,   "prefer"sv,
    "no"sv,  "screen"sv, "here"sv, "please"sv, "just"sv,  "only"sv,  "can"sv,  "may"sv,    "instead"sv,
};

bool isProhibiting(const std::string& lowered)
{
    return std::ranges::any_of(TarvikRuleEngine::prohibitions,
                               [&](std::string_view marker) { return lowered.find(marker) != std::string::npos; });
}

// Letters, combining marks and numbers hold a word together; every other character, an
// ill-formed byte included, separates.
bool holdsWordTogether(UChar32 c)
{
    return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

int breadth(const TarvikRuleScope& scope)
{
    switch (scope.kind()) {
    case TarvikRuleScope::Kind::everywhere: return 0;
    case TarvikRuleScope::Kind::agents: return 1;
    case TarvikRuleScope::Kind::files: return 2;
    case TarvikRuleScope::Kind::task: return 3;
    }
    return 0;
}

std::optional<TarvikInstruction> group(const std::vector<TarvikRule>& rules, TarvikEnforcement enforcement,
                                       std::string_view heading)
{
    std::vector<std::string> lines;
    for (const TarvikRule& rule : rules)
        if (rule.enforcement == enforcement)
            lines.push_back("- " + rule.text);
    if (lines.empty())
        return std::nullopt;
    return TarvikInstruction::make(std::string(heading) + tarvik::text::joined(lines, "\n"), TarvikTrust::project,
                                   "rules");
}

// Hands each run of letters, marks and numbers of `lowered` to `visit`, as a view into it.
template <class Visit>
void forEachPiece(std::string_view lowered, Visit visit)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(lowered.data());
    const auto length = static_cast<std::int32_t>(lowered.size());
    std::int32_t offset = 0;
    std::int32_t pieceStart = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (holdsWordTogether(c))
            continue;
        if (start > pieceStart)
            visit(lowered.substr(static_cast<std::size_t>(pieceStart), static_cast<std::size_t>(start - pieceStart)));
        pieceStart = offset;
    }
    if (length > pieceStart)
        visit(lowered.substr(static_cast<std::size_t>(pieceStart)));
}

// The subject words of a text already lower-cased.
std::set<std::string> subjectOfLowered(std::string_view lowered)
{
    std::set<std::string> result;
    forEachPiece(lowered, [&](std::string_view piece) {
        // An ASCII piece has as many characters as bytes; only other pieces need the character count.
        const bool ascii = std::ranges::all_of(piece, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        const std::size_t characters = ascii ? piece.size() : tarvik::text::graphemeCount(piece);
        if (characters > 2 && std::ranges::find(stopWords, piece) == stopWords.end())
            result.emplace(piece);
    });
    return result;
}

// What the conflict test needs of one rule, worked out once however many rules it meets.
struct Reading {
    bool prohibiting;
    std::set<std::string, std::less<>> subject;

    explicit Reading(const TarvikRule& rule)
    {
        const std::string lowered = tarvik::text::lowercased(rule.text);
        prohibiting = isProhibiting(lowered);
        for (std::string word : subjectOfLowered(lowered))
            subject.insert(std::move(word));
    }
};

std::optional<TarvikRuleConflict> conflictOf(const TarvikRule& standing, const TarvikRule& arriving,
                                             const Reading& arrivingReading)
{
    const std::string lowered = tarvik::text::lowercased(standing.text);
    if (isProhibiting(lowered) == arrivingReading.prohibiting)
        return std::nullopt;
    // Only a word of the arriving rule's subject can be shared, and those already passed the length
    // and stop-word tests: the standing rule's words are looked up, never made into a subject.
    std::vector<std::string_view> found;
    forEachPiece(lowered, [&](std::string_view piece) {
        if (arrivingReading.subject.contains(piece))
            found.push_back(piece);
    });
    if (found.empty())
        return std::nullopt;
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return TarvikRuleConflict{tarvik::Uuid(), standing, arriving, std::vector<std::string>(found.begin(), found.end())};
}

// Fresh ids for every conflict, drawn from the random source once for them all: one draw per
// conflict cost more than finding the conflicts.
void giveFreshIds(std::vector<TarvikRuleConflict>& conflicts)
{
    const std::vector<tarvik::Uuid> ids = tarvik::Uuid::random(conflicts.size());
    for (std::size_t index = 0; index < conflicts.size(); ++index)
        conflicts[index].id = ids[index];
}

} // namespace

std::set<std::string> TarvikRuleEngine::subject(std::string_view text)
{
    return subjectOfLowered(tarvik::text::lowercased(text));
}

std::vector<TarvikRule> TarvikRuleEngine::relevant(const std::vector<TarvikRule>& rules,
                                                   const std::set<std::string>& files,
                                                   const TarvikAgentDefinition* agent,
                                                   const std::optional<tarvik::Uuid>& taskID)
{
    std::vector<TarvikRule> result;
    for (const TarvikRule& rule : rules)
        if (rule.applies(files, agent, taskID))
            result.push_back(rule);
    std::ranges::stable_sort(result, [](const TarvikRule& a, const TarvikRule& b) {
        if (a.origin != b.origin)
            return rawValue(a.origin) < rawValue(b.origin);
        return breadth(a.scope) < breadth(b.scope);
    });
    return result;
}

std::vector<TarvikInstruction> TarvikRuleEngine::instructions(const std::vector<TarvikRule>& rules)
{
    std::vector<TarvikInstruction> result;
    if (auto hard = group(rules, TarvikEnforcement::hard, "These are absolute. Do not depart from them:\n"))
        result.push_back(std::move(*hard));
    if (auto soft = group(rules, TarvikEnforcement::soft,
                          "How this project works. Depart from these only with a stated reason:\n"))
        result.push_back(std::move(*soft));
    return result;
}

std::optional<TarvikRuleConflict> TarvikRuleEngine::conflict(const TarvikRule& standing, const TarvikRule& arriving)
{
    auto found = conflictOf(standing, arriving, Reading(arriving));
    if (found)
        found->id = tarvik::Uuid::random();
    return found;
}

std::vector<TarvikRuleConflict> TarvikRuleEngine::conflicts(const TarvikRule& arriving,
                                                            const std::vector<TarvikRule>& standing)
{
    const Reading reading(arriving);
    std::vector<TarvikRuleConflict> result;
    for (const TarvikRule& rule : standing)
        if (auto found = conflictOf(rule, arriving, reading))
            result.push_back(std::move(*found));
    giveFreshIds(result);
    return result;
}

std::vector<TarvikRule> TarvikRuleEngine::resolve(const TarvikRuleConflict& conflict,
                                                  TarvikRuleConflict::Resolution resolution,
                                                  const std::optional<tarvik::Uuid>& taskID,
                                                  std::vector<TarvikRule> rules)
{
    using Resolution = TarvikRuleConflict::Resolution;
    switch (resolution) {
    case Resolution::keepTheStandingRule: break;
    case Resolution::onceForThisTask: {
        TarvikRule copy = conflict.arriving;
        if (taskID)
            copy.scope = TarvikRuleScope::task(*taskID);
        copy.origin = TarvikRuleOrigin::task;
        rules.push_back(std::move(copy));
        break;
    }
    case Resolution::changeTheStandingRule: {
        std::erase_if(rules, [&](const TarvikRule& rule) { return rule.id == conflict.standing.id; });
        TarvikRule copy = conflict.arriving;
        copy.id = conflict.standing.id;
        copy.scope = conflict.standing.scope;
        copy.origin = conflict.standing.origin;
        // The last version there is stays the last: a count never wraps into a negative one.
        copy.version = conflict.standing.version == std::numeric_limits<std::int64_t>::max()
                           ? conflict.standing.version
                           : conflict.standing.version + 1;
        rules.push_back(std::move(copy));
        break;
    }
    }
    return rules;
}
