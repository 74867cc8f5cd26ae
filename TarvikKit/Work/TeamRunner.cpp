/*
 * Draws conclusions from a team run once results come in. accept() is the one function that
 * changes the run; the others read it and compute their answer anew on each call. Results go in
 * through accept(), after which verdict(), gaps() and handoff() reflect them, and report() builds
 * its text on verdict() and gaps(). Contradictions found by disagreements() are returned and not
 * stored, so the caller has to put them into the run before report() can mention them.
 */
#include "TarvikKit/Work/TeamRunner.hpp"

#include "TarvikKit/Rules/RuleEngine.hpp"
#include "TarvikKit/Work/AgentText.hpp"
#include "TarvikPlatform/Time.hpp"

#include <algorithm>

namespace {

using Assignment = TarvikTeamRun::Assignment;

std::string label(const TarvikTeamRun& run, const std::string& memberID)
{
    // Falls back to the id when the member is no longer, or never was, on the run's copy of the
    // team.
    const auto member = run.team.member(memberID);
    return member ? member->here_for : memberID;
}

// Dresses a decision up as a project rule so the rule engine can compare it. Scope, origin and
// enforcement are the same for every decision, which leaves the member's id and the wording as the
// only differences between two such rules.
TarvikRule decisionRule(const std::string& memberID, const std::string& decision)
{
    return {memberID,
            1,
            memberID,
            decision,
            TarvikRuleScope::everywhere(),
            TarvikRuleOrigin::agent,
            TarvikEnforcement::soft,
            ""};
}

} // namespace

void TarvikTeamRunner::accept(const TarvikAgentResult& result, const std::string& memberID, TarvikTeamRun& run)
{
    const auto found = std::ranges::find(run.assignments, memberID, &Assignment::memberID);
    // A second result for the same member replaces the first one.
    if (found != run.assignments.end())
        found->result = result;
}

TarvikWorkState TarvikTeamRunner::verdict(const TarvikTeamRun& run)
{
    // Has to come first: all_of holds for an empty list and the count of shortfalls would be 0, so
    // a run with nothing assigned would otherwise pass as completed.
    if (run.assignments.empty())
        return TarvikWorkState::created();
    if (!std::ranges::all_of(run.assignments, &Assignment::isDone))
        return TarvikWorkState::running();
    // Every assignment has a result by now, so not having succeeded means having fallen short. Of
    // three assignments, 0 short gives completed, 1 or 2 give partial, and 3 give failed.
    const auto fallenShort = std::ranges::count_if(run.assignments, [](const Assignment& a) { return !a.succeeded(); });
    if (fallenShort == 0)
        return TarvikWorkState::completed();
    if (static_cast<std::size_t>(fallenShort) == run.assignments.size())
        return TarvikWorkState::failed("nobody on the team could finish their part");
    return TarvikWorkState::partial();
}

std::vector<std::string> TarvikTeamRunner::gaps(const TarvikTeamRun& run)
{
    std::vector<std::string> result;
    for (const Assignment& a : run.assignments)
        if (a.isDone() && !a.succeeded())
            result.push_back(label(run, a.memberID) + ": " + a.result->summary);
    return result;
}

std::optional<TarvikHandoff> TarvikTeamRunner::handoff(const std::string& from, const std::string& to,
                                                       const TarvikTeamRun& run, const tarvik::Clock& clock)
{
    const auto found = std::ranges::find(run.assignments, from, &Assignment::memberID);
    // Covers both a sender without an assignment and one whose first assignment has no result yet.
    if (found == run.assignments.end() || !found->result)
        return std::nullopt;
    const TarvikAgentResult& result = *found->result;
    return TarvikHandoff{tarvik::Uuid::random(),
                         run.team.id,
                         from,
                         to,
                         found->node.id,
                         result.summary,
                         result.decisions,
                         result.remaining,
                         result.warnings,
                         result.filesChanged,
                         clock.now()};
}

std::optional<TarvikHandoff> TarvikTeamRunner::handoff(const std::string& from, const std::string& to,
                                                       const TarvikTeamRun& run)
{
    return handoff(from, to, run, tarvik::SystemClock::shared());
}

std::vector<TarvikDisagreement> TarvikTeamRunner::disagreements(const TarvikTeamRun& run)
{
    // Keeps pointers into the run's assignments, which stay valid because the run is not changed
    // here. Leaving out members without decisions keeps the pairing below small.
    std::vector<const Assignment*> stated;
    for (const Assignment& a : run.assignments)
        if (a.result && !a.result->decisions.empty())
            stated.push_back(&a);
    std::vector<TarvikDisagreement> result;
    // Starting j after i compares each pair once and no assignment with itself: three entries give
    // 0-1, 0-2 and 1-2.
    for (std::size_t i = 0; i < stated.size(); ++i)
        for (std::size_t j = i + 1; j < stated.size(); ++j) {
            const Assignment& first = *stated[i];
            const Assignment& second = *stated[j];
            // Each contradicting pair of decisions becomes its own disagreement, so two members
            // can yield several. The earlier member's wording serves as the subject, and both
            // sides bring their evidence along.
            for (const std::string& a : first.result->decisions)
                for (const std::string& b : second.result->decisions)
                    if (TarvikRuleEngine::conflict(decisionRule(first.memberID, a), decisionRule(second.memberID, b)))
                        result.push_back({tarvik::Uuid::random(),
                                          run.team.id,
                                          a,
                                          {{first.memberID, a, first.result->evidence},
                                           {second.memberID, b, second.result->evidence}}});
        }
    return result;
}

std::string TarvikTeamRunner::report(const TarvikTeamRun& run)
{
    std::string headline = run.team.name;
    switch (verdict(run).kind()) {
    case TarvikWorkState::Kind::completed: headline += " finished."; break;
    case TarvikWorkState::Kind::partial: headline += " got most of the way."; break;
    // Only a run in which everyone fell short reads this way; a single success makes it partial.
    case TarvikWorkState::Kind::failed: headline += " could not do this."; break;
    // Takes in both a run still waiting for results and one with nothing assigned.
    default: headline += " is working."; break;
    }
    std::vector<std::string> sections{headline};
    std::vector<std::string> succeeded;
    for (const Assignment& a : run.assignments)
        if (a.succeeded())
            succeeded.push_back(label(run, a.memberID));
    if (!succeeded.empty())
        sections.push_back(tarvik::agentText::items(succeeded));
    // Can be filled while the headline still says the team is working, since gaps() reports a
    // shortfall as soon as that result is in.
    if (const auto notDone = gaps(run); !notDone.empty())
        sections.push_back("Not done:\n" + tarvik::agentText::items(notDone));
    if (!run.disagreements.empty())
        sections.push_back("They disagreed about " + std::to_string(run.disagreements.size()) +
                           " thing(s). Nothing was decided silently.");
    return tarvik::agentText::blocks(sections);
}
