/*
 * Finds recorded prohibitions that a proposal goes against, judged by word overlap alone. Active
 * decisions and constraints pass through the same test, which wants a prohibition in the record,
 * none in the proposal, and enough subject words in common. Each hit becomes a conflict that
 * carries those common words as its explanation. Sorting happens once, after both kinds of record
 * have been collected.
 */
#include "TarvikKit/SystemModel/DecisionGuard.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <unordered_set>

namespace {

using ConflictSeverity = TarvikConflict::Severity;

bool forbidsSomething(std::string_view text)
{
    // Markers are looked for as substrings of the lower-cased text; the trailing space in "no "
    // keeps "note" from matching.
    static constexpr std::array<std::string_view, 7> markers{"never", "must not", "do not",   "don't",
                                                             "no ",   "avoid",    "forbidden"};
    const std::string lower = tarvik::text::lowercased(text);
    return std::any_of(markers.begin(), markers.end(),
                       [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
}

std::vector<std::string> shared(std::string_view proposal, std::string_view decision)
{
    const auto proposed = TarvikDecisionGuard::subject(proposal);
    const auto decided = TarvikDecisionGuard::subject(decision);
    std::vector<std::string> common;
    // set_intersection needs both inputs sorted the same way, which std::set guarantees.
    std::set_intersection(proposed.begin(), proposed.end(), decided.begin(), decided.end(), std::back_inserter(common));
    return common;
}

std::string matched(std::string_view proposal, std::string_view decision)
{
    auto common = shared(proposal, decision);
    TarvikAscendingOrder::sort(common);
    return tarvik::text::joined(common, ", ");
}

} // namespace

// Words such as "must", "never" and "should" are stop words, so the phrasing of a rule does not
// count as a shared subject.
std::set<std::string> TarvikDecisionGuard::subject(std::string_view text)
{
    static const std::unordered_set<std::string> stopWords{
        "the", "a",  "an",  "to",   "in",   "on",    "for",  "of",   "and",  "or",     "is",    "are",
        "be",  "we", "our", "this", "that", "it",    "with", "from", "must", "should", "never", "always",
        "not", "no", "do",  "does", "use",  "using", "used", "make", "made", "can",    "will",  "would"};
    std::set<std::string> words;
    for (std::string& word : TarvikWords::of(text))
        if (TarvikWords::count(word) >= 4 && !stopWords.contains(word))
            words.insert(std::move(word));
    return words;
}

// "Never store passwords in plaintext" against "Store passwords in plaintext files" shares
// "store", "passwords" and "plaintext", three words, so it is a contradiction. With only one word
// in common it would not be.
bool TarvikDecisionGuard::contradicts(std::string_view proposal, std::string_view decision)
{
    if (!forbidsSomething(decision) || forbidsSomething(proposal))
        return false;
    return shared(proposal, decision).size() > 1;
}

std::vector<TarvikConflict> TarvikDecisionGuard::check(std::string_view proposal, const TarvikBrain& brain)
{
    std::vector<TarvikConflict> conflicts;
    for (const TarvikDecision& decision : brain.decisions) {
        if (decision.status != TarvikDecisionStatus::active)
            continue;
        // Title and reason are judged as one text, so the prohibition may stand in one and the
        // subject words in the other.
        const std::string text = decision.title + ". " + decision.why;
        // The id prefix keeps a decision and a constraint with the same id apart. A decision tied
        // to components weighs high, one tied to none medium.
        if (contradicts(proposal, text))
            conflicts.push_back({"decision:" + decision.id, std::string(proposal), decision.id, decision.title,
                                 decision.why,
                                 decision.components.empty() ? ConflictSeverity::medium : ConflictSeverity::high,
                                 matched(proposal, text)});
    }
    for (const TarvikConstraint& constraint : brain.constraints)
        if (contradicts(proposal, constraint.statement))
            conflicts.push_back({"constraint:" + constraint.id, std::string(proposal), constraint.id,
                                 constraint.statement, constraint.statement,
                                 constraint.check ? ConflictSeverity::high : ConflictSeverity::medium,
                                 matched(proposal, constraint.statement)});
    // Severities are declared from low to high, so the greater value goes first. The compared ids
    // include their prefix, which puts constraints before decisions of equal severity.
    std::stable_sort(conflicts.begin(), conflicts.end(), [](const TarvikConflict& left, const TarvikConflict& right) {
        return left.severity != right.severity ? left.severity > right.severity
                                               : TarvikAscendingOrder::less(left.id, right.id);
    });
    return conflicts;
}
