#include "TarvikMacApp/Missions/TeamMission.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Work/TeamRunner.hpp"
#include "TarvikKit/Work/Teams.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/MissionVerifier.hpp"
#include "TarvikMacApp/Missions/TeamDriver.hpp"
#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"
#include "TarvikMacApp/Teams/OrbTeam.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/ModelCatalogue/Model.hpp"

#include <algorithm>

namespace TeamEvents = TarvikRunEvents;

namespace {

constexpr std::string_view teamCancelledSentence = "The team was stopped before it finished.";

std::string foldedName(std::string_view name)
{
    return tarvik::text::lowercased(tarvik::text::trimmingWhitespaceAndNewlines(name));
}

} // namespace

std::vector<TarvikConstraint> TarvikTeamMission::constraints()
{
    using Check = TarvikConstraintCheck;
    return {
        {"git-records", TarvikConstraintGroup::security, "Git's own records are changed by git alone.",
         Check{Check::Kind::forbidPath, ".git"}},
        {"key-files", TarvikConstraintGroup::security, "Files of keys and tokens are not for agents.",
         Check{Check::Kind::forbidPath, "**.env"}},
    };
}

std::vector<TarvikTeam> TarvikTeamMission::teams(const std::vector<TarvikOrbTeam>& own)
{
    std::vector<TarvikTeam> teams = TarvikTeams::builtIn();
    for (const TarvikOrbTeam& team : own) {
        std::vector<TarvikTeamMember> members;
        for (const std::string& member : team.members)
            members.push_back({member, TarvikTeamRole::member, ""});
        teams.push_back({team.id, team.name, team.brief.empty() ? team.name : team.brief, std::move(members),
                         team.files, 1, team.created});
    }
    return teams;
}

std::optional<TarvikTeam> TarvikTeamMission::find(std::string_view nameOrID, const std::vector<TarvikTeam>& teams)
{
    if (const auto id = tarvik::Uuid::parse(tarvik::text::trimmingWhitespaceAndNewlines(nameOrID)))
        if (const auto found = std::ranges::find(teams, *id, &TarvikTeam::id); found != teams.end())
            return *found;
    const std::string name = foldedName(nameOrID);
    const auto found = std::ranges::find_if(teams,
                                            [&](const TarvikTeam& team) { return foldedName(team.name) == name; });
    return found == teams.end() ? std::nullopt : std::optional(*found);
}

TarvikRun TarvikTeamMission::run(const std::string& asked, const TarvikTeam& team, const std::string& model,
                                 const TarvikDoneCriteria& contract, const TarvikBudget& budget,
                                 std::stop_token stop) const
{
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    TarvikWorkItem work;
    work.id = tarvik::Uuid::random();
    work.level = TarvikWorkLevel::mission;
    work.asked = asked;
    work.title = tarvik::text::prefix(asked, 60);
    work.criteria = contract;
    work.created = clock.now();
    TarvikRun run = TarvikRun::started(asked, model, work.id, TarvikStage::implementing, budget);
    const auto record = [&](TarvikRunEvent event) {
        run.record(event, clock.now());
        if (onEvent)
            onEvent(event);
    };
    record(TeamEvents::RunStarted{});

    const TarvikModelGateway chosenGateway = gateway ? *gateway : TarvikFunctionTransport::gateway(token);
    std::vector<TarvikEvidence> evidence;
    std::optional<tarvik::Uuid> firstMember;
    TarvikTeamDriver driver{root, token, chosenGateway, constraints()};
    driver.onMember = [&](const TarvikTeamMember& member, const tarvik::Uuid& agent,
                          const std::vector<TarvikTurn>& turns) {
        firstMember = firstMember.value_or(agent);
        run.agentIDs.push_back(agent);
        record(TeamEvents::AgentSpawned{agent, member.id});
        for (const TarvikTurn& turn : turns) {
            for (const auto& [call, result] : TarvikMissionRunner::answeredCalls(turn)) {
                record(TeamEvents::ToolCalled{call->tool, agent});
                evidence.emplace_back(tarvik::Uuid::random(), TarvikMissionRunner::evidenceKind(call->tool),
                                      member.id + ":" + call->tool, result->output.text, clock.now(), agent,
                                      std::nullopt);
                record(TeamEvents::EvidenceRecorded{evidence.back().id});
                run.touched.insert(result->touched.begin(), result->touched.end());
            }
            for (const TarvikToolRefusal& refusal : turn.refusals)
                record(TeamEvents::ToolFailed{"refused", member.id + ": " + refusal.sentence()});
            if (run.budget)
                run.budget->spent += turn.inputTokens.value_or(0) + turn.outputTokens.value_or(0);
        }
        record(TeamEvents::AgentFinished{agent});
    };
    const TarvikTeamRun teamRun = driver.run(work, team, {}, model, stop);

    const auto end = [&](TarvikRunState state, std::string because) {
        run.stage = TarvikStage::stopped;
        run.runState = state;
        run.stoppedBecause = because;
        record(TeamEvents::Failed{std::move(because)});
        record(TeamEvents::RunFinished{run.runState});
        return run;
    };
    if (stop.stop_requested())
        return end(TarvikRunState::cancelled, std::string(teamCancelledSentence));
    if (teamRun.state.kind() == TarvikWorkState::Kind::blocked)
        return end(TarvikRunState::failed, TarvikTeamRunner::report(teamRun) + "\n" + teamRun.state.reason());
    if (!firstMember)
        return end(TarvikRunState::failed, "Nobody on " + team.name + " had a part in this.");
    // Nothing was done to check: the members' own sentences say why, and no check is paid for.
    if (teamRun.state.kind() == TarvikWorkState::Kind::failed)
        return end(TarvikRunState::failed,
                   teamRun.state.reason() + ".\n" + tarvik::text::joined(TarvikTeamRunner::gaps(teamRun), "\n"));

    // The check is made by an agent outside the team, with the tools that only look.
    run.stage = TarvikStage::verifying;
    run.runState = TarvikRunState::verifying;
    record(TeamEvents::VerificationStarted{work.id});
    const TarvikModelChoice choice = TarvikMissionRunner::modelChoice(model);
    TarvikKernel kernel(TarvikKernel::Limits::standard(), clock);
    kernel.add(work);
    const std::stop_callback cancelOnStop(stop, [&kernel] { kernel.cancelAll(std::string(teamCancelledSentence)); });
    const TarvikMissionVerifier verifier{root, chosenGateway, &kernel,
                                         TarvikMissionRunner{root, token, {}, chosenGateway}.workerTools()};
    const TarvikVerification verification = verifier.check(work, asked, evidence, *firstMember, choice, stop);
    run.verifications.push_back(verification);
    record(TeamEvents::VerificationFinished{work.id, verification.status});
    if (verification.status != TarvikVerificationStatus::verified)
        return end(TarvikRunState::failed, verification.reason.value_or("The work was not verified."));
    run.stage = TarvikStage::ready;
    run.runState = TarvikRunState::completed;
    record(TeamEvents::RunFinished{run.runState});
    return run;
}
