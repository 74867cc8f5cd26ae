/*
 * Carries one request through a team from start to verdict, and builds the team list and the
 * lookup such a request depends on. The run opens a log, lets the driver work the members, and
 * turns each member's turns into run events through a callback. The outcome is then sorted in a
 * fixed order: stopped, blocked, nobody took part, failed. Only a team run that passes all four
 * reaches the verifier, whose verdict decides between completed and failed.
 */
#include "TarvikMacApp/Missions/TeamMission.hpp"

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Work/TeamRunner.hpp"
#include "TarvikKit/Work/Teams.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/Missions/MissionLog.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/MissionVerifier.hpp"
#include "TarvikMacApp/Missions/TeamDriver.hpp"
#include "TarvikMacApp/Pipeline/FunctionTransport.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"

#include <algorithm>

namespace TeamEvents = TarvikRunEvents;

namespace {

// Shared by the cancelled run's ending and the reason given to the kernel when the check is
// cancelled, so both read alike.
constexpr std::string_view teamCancelledSentence = "The team was stopped before it finished.";

std::string foldedName(std::string_view name)
{
    // Both sides of a name comparison pass through here, so " Red Team " and "red team" meet as
    // the same name.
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
        // A member is there for what its agent does, which decides what it may touch.
        for (const std::string& member : team.members) {
            const std::string role = TarvikOrbCopy::role(member);
            const std::string summary = TarvikOrbCopy::summary(member);
            // The colon appears only when both parts exist: "Tester" and "finds gaps" give
            // "Tester: finds gaps", while "Tester" with an empty summary stays "Tester".
            members.push_back({member, TarvikTeamRole::member,
                               role.empty() || summary.empty() ? role + summary : role + ": " + summary});
        }
        // A team without a brief is described by its name, so the purpose is blank only if the
        // name is too.
        teams.push_back({team.id, team.name, team.brief.empty() ? team.name : team.brief, std::move(members),
                         team.files, 1, team.created});
    }
    return teams;
}

std::optional<TarvikTeam> TarvikTeamMission::find(std::string_view nameOrID, const std::vector<TarvikTeam>& teams)
{
    // Text that parses as an id but matches no team is not a miss yet: it falls through to the
    // name search below.
    if (const auto id = tarvik::Uuid::parse(tarvik::text::trimmingWhitespaceAndNewlines(nameOrID)))
        if (const auto found = std::ranges::find(teams, *id, &TarvikTeam::id); found != teams.end())
            return *found;
    const std::string name = foldedName(nameOrID);
    // The first match wins, so in a list made by teams() a built-in team hides a person's own team
    // of the same name.
    const auto found = std::ranges::find_if(teams,
                                            [&](const TarvikTeam& team) { return foldedName(team.name) == name; });
    return found == teams.end() ? std::nullopt : std::optional(*found);
}

TarvikRun TarvikTeamMission::run(const std::string& asked, const TarvikTeam& team, const std::string& model,
                                 const TarvikDoneCriteria& contract, const TarvikBudget& budget,
                                 std::stop_token stop) const
{
    const tarvik::Clock& clock = tarvik::SystemClock::shared();
    const TarvikWorkItem work = TarvikMissionRunner::workItem(asked, contract, clock.now());
    TarvikMissionLog log(TarvikRun::started(asked, model, work.id, TarvikStage::implementing, budget), onEvent);
    // A true result means the log has already ended the run, so it is returned as it stands and no
    // member starts.
    if (log.startedIn(root))
        return log.run;

    // Chosen once, so that the members and the verifier send their requests through the same
    // gateway.
    const TarvikModelGateway chosenGateway = gateway ? *gateway : TarvikFunctionTransport::gateway(token);
    std::optional<tarvik::Uuid> firstMember;
    TarvikTeamDriver driver{root, token, chosenGateway, constraints()};
    // The callback captures this call's locals by reference, so the driver must not be kept beyond
    // this function.
    driver.onMember = [&](const TarvikTeamMember& member, const tarvik::Uuid& agent,
                          const std::vector<TarvikTurn>& turns) {
        // Keeps the first id reported: once set, value_or returns the present value and later
        // members leave it alone.
        firstMember = firstMember.value_or(agent);
        log.run.agentIDs.push_back(agent);
        log.record(TeamEvents::AgentSpawned{agent, member.id});
        log.turns(turns, agent, member.id);
        log.record(TeamEvents::AgentFinished{agent});
    };
    const TarvikTeamRun teamRun = driver.run(work, team, {}, model, stop);

    // Asked before the team's state is read, so a stop that left work blocked or failed still ends
    // as cancelled.
    if (stop.stop_requested())
        return log.end(TarvikRunState::cancelled, std::string(teamCancelledSentence));
    // Comes before the test for a first member, because a disagreement can keep members from
    // starting and its reason should be the one told.
    if (teamRun.state.kind() == TarvikWorkState::Kind::blocked)
        return log.end(TarvikRunState::failed, TarvikTeamRunner::report(teamRun) + "\n" + teamRun.state.reason());
    // From here on firstMember holds a value, which the dereference in the verify call relies on.
    if (!firstMember)
        return log.end(TarvikRunState::failed, "Nobody on " + team.name + " had a part in this.");
    // Nothing was done to check: the members' own sentences say why, and no check is paid for.
    if (teamRun.state.kind() == TarvikWorkState::Kind::failed)
        return log.end(TarvikRunState::failed,
                       teamRun.state.reason() + ".\n" + tarvik::text::joined(TarvikTeamRunner::gaps(teamRun), "\n"));

    // The check is made by an agent outside the team, with the tools that only look.
    TarvikKernel kernel(TarvikKernel::Limits::standard(), clock);
    kernel.add(work);
    // Declared after the kernel, so it is destroyed first and cannot call into a dead one. If the
    // stop has already been requested, the callback runs right here.
    const std::stop_callback cancelOnStop(stop, [&kernel] { kernel.cancelAll(std::string(teamCancelledSentence)); });
    const TarvikMissionVerifier verifier{root, chosenGateway, &kernel,
                                         TarvikMissionRunner{root, token, {}, chosenGateway}.workerTools()};
    const TarvikVerification verification = log.verify(verifier, work, *firstMember,
                                                       TarvikMissionRunner::modelChoice(model), stop);
    if (verification.status != TarvikVerificationStatus::verified)
        return log.end(TarvikRunState::failed, verification.reason.value_or("The work was not verified."));
    return log.completed();
}
