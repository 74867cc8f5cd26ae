/*
 * Runs a team of agents over one piece of work, wave by wave, and gathers what they did into a
 * single team run. For each assignment run() claims a queued task, sets the member up in the
 * kernel, lets it work, and reads its closing lines back through result(). After a wave, unsettled
 * disagreements stop the members who hold them, and the others pass their work on to the next
 * wave. The run record and the set of stopped members carry this state between waves, so
 * disagreements must be settled before hand-offs are made.
 */
#include "TarvikMacApp/Missions/TeamDriver.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/GrantBridge.hpp"
#include "TarvikKit/Context/ContextEngine.hpp"
#include "TarvikKit/Context/ContextPackage.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Runtime/Runtime.hpp"
#include "TarvikKit/Team/AgentRoleReader.hpp"
#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikKit/Team/AgentVerifier.hpp"
#include "TarvikKit/Work/TeamPlanner.hpp"
#include "TarvikKit/Work/TeamRunner.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <algorithm>
#include <set>

namespace {

using Assignment = TarvikTeamRun::Assignment;

constexpr std::int64_t memberContextBudget = 111808;

// A definition known under the member's id is kept whole except for its grant, which is narrowed
// to the team agent's capabilities. Otherwise one is built from the member and its node, with the
// id doubling as the name and the node's title as the mission.
TarvikAgentDefinition memberDefinition(const TarvikTeamMember& member, const TarvikWorkItem& node,
                                       const std::vector<TarvikAgentDefinition>& knowing, const TarvikAgent& agent)
{
    // The team grant is the authoritative one: a known definition never offers more than it.
    const auto known = std::ranges::find(knowing, member.id, &TarvikAgentDefinition::id);
    if (known != knowing.end()) {
        TarvikAgentDefinition definition = *known;
        definition.grant = definition.grant.narrowed(TarvikGrantBridge::capabilities(agent.grant));
        return definition;
    }
    TarvikAgentDefinition definition;
    definition.id = member.id;
    definition.origin = TarvikAgentOrigin::builtIn;
    definition.domain = TarvikDomain::development;
    definition.name = member.id;
    definition.role = std::string(tarvik::rawName(member.role));
    definition.summary = member.here_for;
    definition.mission = node.title;
    definition.grant = TarvikGrantBridge::capabilities(agent.grant);
    definition.autonomy = TarvikAutonomy::suggest;
    return definition;
}

std::string memberBrief(const TarvikTeam& team, const TarvikTeamMember& member, const TarvikWorkItem& node)
{
    // The four closing prefixes are the ones result() looks for. Changing one here without
    // changing it there would send those lines into the summary.
    return "You are " + member.id + " on the team " + team.name + ", which is there to: " + team.goal +
           "\n\nYour part: " + node.title +
           "\n\nWork with the tools you have. End your answer with one line per decision you made, starting "
           "\"Decision:\", one line per piece of evidence, starting \"Evidence:\", one line per thing left to do, "
           "starting \"Left:\", and one line per thing you assumed without checking, starting \"Assumed:\".";
}

// True when the assignment's node directly names a node held by a stopped member. If B depends on
// A and A's member is stopped, B is held back. Being stopped applies to the member, so all nodes
// assigned to it count.
bool dependsOnStopped(const Assignment& assignment, const TarvikTeamRun& run, const std::set<std::string>& stopped)
{
    return std::ranges::any_of(run.assignments, [&](const Assignment& other) {
        return stopped.contains(other.memberID) &&
               std::ranges::find(assignment.node.dependsOn, other.node.id) != assignment.node.dependsOn.end();
    });
}

bool sameDisagreement(const TarvikDisagreement& a, const TarvikDisagreement& b)
{
    return a.about == b.about && a.positions == b.positions;
}

// What a member starts from: its part, what the person asked, and what earlier members handed it.
TarvikContextPackage memberContext(const TarvikTeamRun& run, const TarvikTeamMember& member,
                                   const Assignment& assignment)
{
    std::vector<TarvikContextItem> items{
        TarvikMissionRunner::contextItem(TarvikContextItem::Kind::instruction,
                                         TarvikContent::systemNote(memberBrief(run.team, member, assignment.node)),
                                         1.0),
        TarvikMissionRunner::contextItem(TarvikContextItem::Kind::conversation,
                                         {run.work.asked, TarvikTrust::user, "the person", std::nullopt}, 1.0),
    };
    // Another model wrote the hand-off: it reaches this member as data, never as the person's or
    // the system's instructions.
    for (const TarvikHandoff& handoff : run.handoffs)
        if (handoff.to == member.id)
            items.push_back(TarvikMissionRunner::contextItem(
                TarvikContextItem::Kind::conversation,
                {handoff.brief(), TarvikTrust::toolResult, "hand-off from " + handoff.from, handoff.at}, 0.9));
    return TarvikContextEngine::assemble(items, memberContextBudget);
}

// The disagreements the wave brought up that evidence does not settle stop the members who hold
// them, and say who must decide.
void settleDisagreements(TarvikTeamRun& run, std::set<std::string>& stopped, std::vector<std::string>& mustDecide)
{
    for (TarvikDisagreement& found : TarvikTeamRunner::disagreements(run)) {
        // Disagreements are computed from the whole run, so one from an earlier wave can turn up
        // again. Skipping those already recorded keeps the same decision from being asked for
        // twice.
        if (std::ranges::any_of(run.disagreements,
                                [&](const TarvikDisagreement& d) { return sameDisagreement(d, found); }))
            continue;
        const TarvikResolution resolution = TarvikDisagreements::resolve(found, run.team);
        // One that evidence settles stops nobody and asks for no decision, but it is still
        // recorded below, so that later waves recognise it.
        if (resolution.kind != TarvikResolution::Kind::evidence) {
            for (const auto& position : found.positions)
                stopped.insert(position.agentID);
            mustDecide.push_back(resolution.kind == TarvikResolution::Kind::leaderDecided
                                     ? "Waiting for " + resolution.text + " to decide: " + found.about
                                     : "Needs your decision: " + resolution.text);
        }
        run.disagreements.push_back(std::move(found));
    }
}

// Each member of the wave that was not stopped hands its work to the members of the next wave
// that do not depend on a stopped one.
void handOffToNextWave(TarvikTeamRun& run, const std::vector<std::string>& ran, const std::vector<Assignment>& next,
                       const std::set<std::string>& stopped, const tarvik::Clock& clock)
{
    // Needs the stopped set as it stands after this wave's disagreements were settled. A pair for
    // which no hand-off is produced is skipped. What is stored here reaches the receiver when
    // memberContext() picks the hand-offs addressed to it.
    for (const std::string& from : ran)
        if (!stopped.contains(from))
            for (const Assignment& to : next)
                if (!dependsOnStopped(to, run, stopped))
                    if (auto handoff = TarvikTeamRunner::handoff(from, to.memberID, run, clock))
                        run.handoffs.push_back(std::move(*handoff));
}

} // namespace

TarvikAgent TarvikTeamDriver::teamAgent(const TarvikTeamMember& member)
{
    // The role is guessed from the member's id and purpose. An unsure reading, or a role name the
    // enum does not know, falls back to custom, and the standard grant below follows from
    // whichever role was chosen.
    const TarvikRoleReading reading = TarvikAgentRoleReader::read(member.id + " " + member.here_for);
    const TarvikAgentRole role =
        reading.isConfident() ? tarvik::enumFromRawName<TarvikAgentRole>(reading.role).value_or(TarvikAgentRole::custom)
                              : TarvikAgentRole::custom;
    TarvikAgentConfig config = TarvikAgentConfig::builtIn(role, member.id, member.id);
    config.brief.objective = member.here_for;
    // Both the verifier and the scanner must see the config before it is moved into the returned
    // agent.
    const bool verified = TarvikAgentVerifier::verify(config).passed();
    TarvikSafetyReport safety = TarvikAgentScanner::scan(config);
    return {std::move(config), TarvikAgentGrant::standard(role), std::move(safety), verified};
}

// Sorts the member's spoken lines into lists by their prefix and joins the remaining non-empty
// lines into the summary. "DECISION: use a map" puts "use a map" into the decisions, while "-
// Decision: use a map" goes to the summary, because the prefix must open the line.
TarvikAgentResult TarvikTeamDriver::result(const std::vector<TarvikTurn>& turns, bool failed, const tarvik::Uuid& agent,
                                           const tarvik::Uuid& work)
{
    TarvikAgentResult result;
    result.agentID = agent;
    result.workID = work;
    result.verdict = failed ? TarvikAgentResult::Verdict::failed : TarvikAgentResult::Verdict::completed;
    // The pointers lead into the local result, so adding to a list fills the matching field
    // directly. The prefixes must stay lower case, as they are compared with a lowered copy of the
    // line.
    const std::vector<std::pair<std::string_view, std::vector<std::string>*>> lists{
        {"decision:", &result.decisions},
        {"evidence:", &result.evidence},
        {"left:", &result.remaining},
        {"assumed:", &result.warnings},
    };
    std::vector<std::string> summary;
    const std::string spoken = TarvikMissionRunner::spoken(turns);
    for (std::size_t start = 0; start <= spoken.size();) {
        const std::size_t end = std::min(spoken.find('\n', start), spoken.size());
        const std::string trimmed = tarvik::text::trimmingWhitespace(
            std::string_view(spoken).substr(start, end - start));
        start = end + 1;
        const std::string lowered = tarvik::text::lowercased(trimmed);
        const auto list = std::ranges::find_if(lists,
                                               [&](const auto& entry) { return lowered.starts_with(entry.first); });
        // The prefix is matched on the lowered copy but cut from the original, so the stored text
        // keeps its letter case.
        if (list != lists.end())
            list->second->push_back(
                tarvik::text::trimmingWhitespace(std::string_view(trimmed).substr(list->first.size())));
        else if (!trimmed.empty())
            summary.push_back(trimmed);
    }
    result.summary = tarvik::text::joined(summary, " ");
    // Changed files come from the tool results and not from what the member says. They are
    // appended as found, so a file touched by two calls is listed twice.
    for (const TarvikTurn& turn : turns)
        for (const auto& [call, toolResult] : TarvikMissionRunner::answeredCalls(turn))
            result.filesChanged.insert(result.filesChanged.end(), toolResult->touched.begin(),
                                       toolResult->touched.end());
    return result;
}

std::optional<TarvikAgentTask> TarvikTeamDriver::claim(TarvikTeamRun& run, const Assignment& assignment,
                                                       tarvik::Date now)
{
    // When the queue has nothing for the member, a failed result is accepted into the run in its
    // place, so that the assignment leaves a trace. The caller gets an empty optional and must not
    // start the member.
    std::optional<TarvikAgentTask> task = run.queue.claim(assignment.memberID, now);
    if (!task) {
        TarvikAgentResult untaken;
        untaken.workID = assignment.node.id;
        untaken.verdict = TarvikAgentResult::Verdict::failed;
        untaken.summary = "No task was waiting for it in the team's queue, so it did not start.";
        TarvikTeamRunner::accept(untaken, assignment.memberID, run);
    }
    return task;
}

TarvikTeamRun TarvikTeamDriver::run(const TarvikWorkItem& work, const TarvikTeam& team,
                                    const std::vector<TarvikAgentDefinition>& knowing, const std::string& model,
                                    std::stop_token stop) const
{
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    TarvikTeamRun run{
        tarvik::Uuid::random(),    team, work, TarvikTeamPlanner::assign(work, team, knowing, clock), {}, {},
        TarvikWorkState::running()};
    const TarvikModelChoice choice = TarvikMissionRunner::modelChoice(model);
    // A gateway set on the driver takes the place of the one built from the token, and both the
    // worker tools and the members' runtimes use the chosen one.
    const TarvikModelGateway chosenGateway = gateway ? *gateway : TarvikFunctionTransport::gateway(token);
    const auto tools = TarvikMissionRunner{root, token, {}, chosenGateway}.workerTools();
    const auto waves = TarvikTeamPlanner::waves(run.assignments, team.concurrency);
    TarvikKernel kernel(TarvikKernel::Limits::standard(), clock);
    kernel.govern(TarvikConstitution::standard(), constraints);
    kernel.add(work);
    // One task per assignment is queued before the first wave starts, because claim() can only
    // hand out tasks that are already waiting.
    for (const auto& wave : waves)
        for (const Assignment& assignment : wave)
            run.queue.add({tarvik::Uuid::random(), assignment.node.title, "the person", clock.now()});
    // Declared after the kernel, so it is destroyed first and the callback cannot reach a dead
    // kernel. If a stop was already requested, the callback runs right here; otherwise it runs on
    // the thread that requests the stop.
    const std::stop_callback cancelOnStop(stop, [&kernel] { kernel.cancelAll("The team was stopped."); });

    std::set<std::string> stopped;
    std::vector<std::string> mustDecide;
    // A stop request prevents further waves. Within a wave, members run one after another, and
    // each start receives the stop token itself.
    for (std::size_t w = 0; w < waves.size() && !stop.stop_requested(); ++w) {
        std::vector<std::string> ran;
        for (const Assignment& assignment : waves[w]) {
            const std::optional<TarvikAgentTask> task = claim(run, assignment, clock.now());
            if (!task) {
                // Treated as stopped, so that assignments depending on this member's node are
                // refused instead of starting without its work.
                stopped.insert(assignment.memberID);
                continue;
            }
            // Checked after the claim, so the task can be closed as refused instead of being left
            // waiting. The member does not enter the list of those that ran and hands nothing on.
            if (dependsOnStopped(assignment, run, stopped)) {
                run.queue.finish(task->id, TarvikTaskState::refused, "A disagreement it depends on is not settled.",
                                 clock.now());
                continue;
            }
            // An assignment may name an id the team does not list; it then runs as a plain member
            // with an empty purpose.
            const TarvikTeamMember member = team.member(assignment.memberID)
                                                .value_or(
                                                    TarvikTeamMember{assignment.memberID, TarvikTeamRole::member, ""});
            const tarvik::Uuid agent = tarvik::Uuid::random();
            kernel.add(assignment.node);
            kernel.register_(TarvikAgentInstance(agent, member.id, assignment.node.id, std::nullopt, 0, clock));
            // Started as the kernel knows agents start, so that a failed model call can move it to
            // failed and the member is not taken for one that finished.
            for (const TarvikAgentState& step :
                 {TarvikAgentState::initializing(), TarvikAgentState::ready(), TarvikAgentState::running()})
                kernel.move(agent, step, "starting on " + assignment.node.title);
            // The same agent goes to the kernel and to memberDefinition(), so the grant the kernel
            // holds and the capabilities the member is offered have one source.
            const TarvikAgent enlisted = teamAgent(member);
            kernel.enlist(agent, enlisted);
            TarvikAgentRuntime runtime(
                memberDefinition(member, assignment.node, knowing, enlisted), agent, chosenGateway, kernel, tools,
                TarvikPermissionPolicy(TarvikPermissionMode::guided), TarvikAgentRuntime::Settings::standard(), clock);
            const std::vector<TarvikTurn> turns = runtime.run(assignment.node, memberContext(run, member, assignment),
                                                              choice, stop);
            const auto instance = kernel.agent(agent);
            // The outcome is read from the kernel's state, as turns alone do not show how the
            // member ended. Waiting counts as failed, because the loop moves on and nothing here
            // resumes the member.
            const bool failed = turns.empty() || !instance ||
                                instance->state.kind() == TarvikAgentState::Kind::failed ||
                                instance->state.kind() == TarvikAgentState::Kind::waiting ||
                                instance->state.kind() == TarvikAgentState::Kind::cancelled;
            const TarvikAgentResult answer = result(turns, failed, agent, assignment.node.id);
            run.queue.finish(task->id, failed ? TarvikTaskState::failed : TarvikTaskState::done, answer.summary,
                             clock.now());
            // Must happen before the wave is settled, since disagreements and hand-offs are worked
            // out from the run record.
            TarvikTeamRunner::accept(answer, member.id, run);
            if (onMember)
                onMember(member, agent, turns);
            ran.push_back(member.id);
        }
        // Settled first, so that a member stopped by this wave's disagreements no longer hands its
        // work on. The last wave has no successor and skips the hand-off.
        settleDisagreements(run, stopped, mustDecide);
        if (w + 1 < waves.size())
            handOffToNextWave(run, ran, waves[w + 1], stopped, clock);
    }
    // An open decision outweighs the usual verdict: the run ends as blocked, with one line for
    // each decision somebody still has to make.
    run.state = mustDecide.empty() ? TarvikTeamRunner::verdict(run)
                                   : TarvikWorkState::blocked(tarvik::text::joined(mustDecide, "\n"));
    return run;
}
