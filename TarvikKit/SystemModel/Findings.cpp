/*
 * Turns the state of a brain into a short, ranked list of findings. The watch function runs a
 * series of independent checks that append to one shared vector, then drops what was dismissed and
 * sorts the rest by weight. Finding ids are built from fixed text or from a principle's wording,
 * which is what lets a dismissal carry over from one run to the next. The one-line summary, the
 * worst drift level of an integrity report and the JSON form of a finding are also produced here.
 */
#include "TarvikKit/SystemModel/Findings.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikKit/SystemModel/IntegrityEngine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

using FindingKind = TarvikFinding::Kind;
using FindingWeight = TarvikFinding::Weight;

// The first `limit` texts, fewer when there are fewer, joined.
std::string firstJoined(const std::vector<std::string>& texts, std::size_t limit, std::string_view separator)
{
    // Capping the limit at the size keeps the end iterator inside the vector when there are fewer
    // texts than asked for.
    return tarvik::text::joined(
        {texts.begin(), texts.begin() + static_cast<std::ptrdiff_t>(std::min(limit, texts.size()))}, separator);
}

// Raises one finding for all untested components together. It is urgent when they are more than
// half: 3 of 5 gives 6 > 5 and is urgent, while 2 of 4 gives 4 > 4, which fails, and stays at
// worth.
void untestedParts(const TarvikBrain& brain, std::vector<TarvikFinding>& findings)
{
    std::size_t untested = 0;
    std::vector<std::string> named; // the first five
    // The counter goes up only for a component without tests, because && stops before it
    // otherwise. It keeps counting past five, so seven untested parts give a headline of 7 and
    // five names as evidence.
    for (const TarvikComponent& component : brain.components)
        if (component.tests.empty() && ++untested <= 5)
            named.push_back(component.name);
    if (untested == 0)
        return;
    findings.push_back({"tests.untested", FindingKind::tests,
                        untested * 2 > brain.components.size() ? FindingWeight::urgent : FindingWeight::worth,
                        std::to_string(untested) + " parts have no test", tarvik::text::joined(named, ", "),
                        "Write tests for the parts the most things depend on first."});
}

// A single orphaned state is enough for an urgent finding; the count only changes the headline.
void orphanedRecords(const std::map<std::string, TarvikBrainState>& states, std::vector<TarvikFinding>& findings)
{
    const auto orphaned = std::count_if(states.begin(), states.end(),
                                        [](const auto& entry) { return entry.second == TarvikBrainState::orphaned; });
    if (orphaned == 0)
        return;
    findings.push_back({"context.orphaned", FindingKind::architecture, FindingWeight::urgent,
                        std::to_string(orphaned) + " records point at files that are gone",
                        "the model was derived from inputs that no longer exist",
                        "Rebuild the system model from the current code."});
}

// Compares the component count with the earlier brain and needs at least one component there as a
// baseline. From 8 parts, 10 is exactly a quarter more and raises nothing, 11 raises a note, and
// 13 is past a half and raises worth.
void growth(const TarvikBrain& brain, const TarvikBrain* previous, std::vector<TarvikFinding>& findings)
{
    if (!previous || previous->components.empty())
        return;
    // Sizes are made signed before subtracting, since parts or edges may have become fewer and an
    // unsigned difference would wrap around.
    const auto before = static_cast<std::int64_t>(previous->components.size());
    const auto now = static_cast<std::int64_t>(brain.components.size());
    const std::int64_t grown = now - before;
    const std::int64_t edges = static_cast<std::int64_t>(brain.edges.size()) -
                               static_cast<std::int64_t>(previous->edges.size());
    // Compared without division: grown / before > 1/4 and > 1/2.
    if (grown < 1 || grown * 4 <= before)
        return;
    // to_string writes the minus sign of a negative edge change itself, so only the plus has to be
    // added by hand.
    findings.push_back({"complexity.growth", FindingKind::complexity,
                        grown * 2 > before ? FindingWeight::worth : FindingWeight::note,
                        "The system grew by " + std::to_string(grown) + " parts",
                        std::to_string(before) + " \u2192 " + std::to_string(now) + ", dependencies " +
                            (edges >= 0 ? "+" : "") + std::to_string(edges),
                        "Look at whether the new parts belong where they landed."});
}

// A constraint counts when it has no check, whatever its group. The headline gives the full
// number, while the evidence quotes the first three statements in recorded order.
void unenforcedRules(const TarvikBrain& brain, std::vector<TarvikFinding>& findings)
{
    std::vector<std::string> statements;
    for (const TarvikConstraint& constraint : brain.constraints)
        if (!constraint.check)
            statements.push_back(constraint.statement);
    if (statements.empty())
        return;
    findings.push_back({"security.unenforced", FindingKind::security, FindingWeight::note,
                        std::to_string(static_cast<std::int64_t>(statements.size())) +
                            (statements.size() == 1 ? " rule" : " rules") + " nothing checks",
                        firstJoined(statements, 3, "; "), "Give each one an automated check, or drop it."});
}

// Low drifts, those with one or two opposing names or words, are left out; medium becomes worth
// and high becomes urgent. The principle's text is part of the id, so rewording a principle makes
// a new finding that an earlier dismissal does not cover.
void driftingPrinciples(const TarvikBrain& brain, std::vector<TarvikFinding>& findings)
{
    // The loop binds to a member of the temporary report, which keeps the whole report alive until
    // the loop ends.
    for (const TarvikDrift& drift : TarvikIntegrityEngine::read(brain).drifts)
        if (drift.level > TarvikDrift::Level::low)
            findings.push_back({"integrity." + drift.principle, FindingKind::integrity,
                                drift.level == TarvikDrift::Level::high ? FindingWeight::urgent : FindingWeight::worth,
                                "The product is moving away from \u201C" + drift.principle + "\u201D",
                                firstJoined(drift.against, 5, ", "),
                                "Keep it, restore the principle, or write down that the intent changed."});
}

} // namespace

std::vector<TarvikFinding> TarvikAutopilot::watch(const TarvikBrain& brain, const TarvikBrain* previous,
                                                  const std::map<std::string, TarvikBrainState>& states,
                                                  const TarvikWatchState& state)
{
    std::vector<TarvikFinding> findings;
    untestedParts(brain, findings);
    orphanedRecords(states, findings);
    growth(brain, previous, findings);
    unenforcedRules(brain, findings);
    driftingPrinciples(brain, findings);
    // Dismissal goes by id alone: a dismissed "tests.untested" stays hidden even when the number
    // of untested parts changes.
    std::erase_if(findings, [&](const TarvikFinding& finding) { return state.dismissed.contains(finding.id); });
    // Weights are declared from note to urgent, so the greater value goes first; the id settles
    // ties and makes the order independent of the order of the checks.
    std::stable_sort(findings.begin(), findings.end(), [](const TarvikFinding& left, const TarvikFinding& right) {
        return left.weight != right.weight ? left.weight > right.weight : TarvikAscendingOrder::less(left.id, right.id);
    });
    return findings;
}

// With 2 urgent findings among 5 the line reads "2 things worth your attention, and 3 more."; with
// none urgent it reads "5 things worth a look."
std::optional<std::string> TarvikAutopilot::summary(const std::vector<TarvikFinding>& findings)
{
    if (findings.empty())
        return std::nullopt;
    const auto all = static_cast<std::int64_t>(findings.size());
    const auto urgent = std::count_if(findings.begin(), findings.end(), [](const TarvikFinding& finding) {
        return finding.weight == TarvikFinding::Weight::urgent;
    });
    if (urgent > 0)
        return std::to_string(urgent) + " thing" + (urgent == 1 ? "" : "s") + " worth your attention, and " +
               std::to_string(all - urgent) + " more.";
    return std::to_string(all) + " thing" + (all == 1 ? "" : "s") + " worth a look.";
}

std::optional<TarvikDrift::Level> TarvikIntegrityReport::worst() const
{
    if (drifts.empty())
        return std::nullopt;
    // max_element returns the end iterator for an empty range, so the check above must come before
    // the dereference. The drifts may be in any order.
    return std::max_element(drifts.begin(), drifts.end(),
                            [](const TarvikDrift& left, const TarvikDrift& right) { return left.level < right.level; })
        ->level;
}

namespace tarvik::json {

Value Coding<TarvikFinding>::encode(const TarvikFinding& finding)
{
    return ObjectWriter()
        .set("id", finding.id)
        .set("kind", finding.kind)
        .set("weight", finding.weight)
        .set("headline", finding.headline)
        .set("evidence", finding.evidence)
        .set("proposal", finding.proposal)
        .take();
}

// The result is filled by position, so these lines must follow the field order of TarvikFinding,
// and the keys must match those that encode writes.
TarvikFinding Coding<TarvikFinding>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    return {object.required<std::string>("id"),
            object.required<TarvikFinding::Kind>("kind"),
            object.required<TarvikFinding::Weight>("weight"),
            object.required<std::string>("headline"),
            object.required<std::string>("evidence"),
            object.required<std::string>("proposal")};
}

} // namespace tarvik::json
