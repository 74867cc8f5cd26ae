#pragma once

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Runtime/Turn.hpp"
#include "TarvikKit/Team/TeamAgent.hpp"
#include "TarvikKit/Work/TeamRun.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

struct TarvikAgentDefinition;

// Runs a team on one unit of work: plans it among the members, runs each member on its subtask
// on the kernel and agent runtime as a mission runs its worker, hands each finished member's work
// to the members of the next wave, and looks for disagreements after every wave. A disagreement
// that evidence does not settle stops the work that depends on it, and the run says who must
// decide; nothing is settled by picking silently.
//
// Each member works as an enlisted team agent: the kernel's guard holds every tool call to the
// member's grant and to `constraints`, its answers pass the identity guard, and it works only on
// the task it claimed from the team's queue.
struct TarvikTeamDriver {
    std::filesystem::path root;
    // The person's current access token, asked whenever a model request is sent.
    std::function<std::optional<std::string>()> token;
    // Absent: the standard gateway on the backend's build function.
    std::optional<TarvikModelGateway> gateway;
    // The project's rules every member is held to, forbidden paths among them.
    std::vector<TarvikConstraint> constraints = {};
    // Told after each member's turns, with the member's instance id.
    std::function<void(const TarvikTeamMember&, const tarvik::Uuid&, const std::vector<TarvikTurn>&)> onMember = {};

    // Never throws. The run's queue ends with one task per assignment, each claimed by its member
    // and finished, or refused when a disagreement kept the member from starting.
    TarvikTeamRun run(const TarvikWorkItem& work, const TarvikTeam& team,
                      const std::vector<TarvikAgentDefinition>& knowing, const std::string& model,
                      std::stop_token stop = {}) const;

    // The task the assignment's member claims from the run's queue. When it can claim none, the
    // assignment is recorded as not done, with the reason, so that the run's verdict and report
    // name it; nothing is claimed then.
    static std::optional<TarvikAgentTask> claim(TarvikTeamRun& run, const TarvikTeamRun::Assignment& assignment,
                                                tarvik::Date now);

    // The team agent a member works as: the role its id and purpose read as, that role's
    // standard grant, and the safety scan and verification of its configuration.
    static TarvikAgent teamAgent(const TarvikTeamMember& member);

    // A member's answer read line by line: lines starting "Decision:", "Evidence:", "Left:" and
    // "Assumed:" fill those lists, the other lines make the summary.
    static TarvikAgentResult result(const std::vector<TarvikTurn>& turns, bool failed, const tarvik::Uuid& agent,
                                    const tarvik::Uuid& work);
};
