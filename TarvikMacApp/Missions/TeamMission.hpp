#pragma once

#include "TarvikKit/Brain/Constraint.hpp"
#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"
#include "TarvikKit/Work/Team.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

struct TarvikOrbTeam;

// A mission done by a team instead of one worker: the work model's planner splits the task among
// the members, the team driver runs them as enlisted team agents (grant, forbidden paths, identity
// guard and queue enforced by the kernel on every call), and a second agent that only looks
// verifies the result. Every step becomes a run event, recorded and handed to `onEvent`.
struct TarvikTeamMission {
    std::filesystem::path root;
    // The person's current access token, asked whenever a model request is sent.
    std::function<std::optional<std::string>()> token;
    std::function<void(const TarvikRunEvent&)> onEvent;
    // Absent: the standard gateway on the backend's build function.
    std::optional<TarvikModelGateway> gateway;

    // Never throws. A refused folder (see TarvikMacHere::folderRefusal) ends the run failed before
    // any member starts. A stop request cancels the members through the kernel and ends the run
    // cancelled, without verification.
    TarvikRun run(const std::string& asked, const TarvikTeam& team, const std::string& model,
                  const TarvikDoneCriteria& contract, const TarvikBudget& budget, std::stop_token stop = {}) const;

    // What no member may touch, however the path is spelled: git's own records, which host git
    // trusts, and files of keys.
    static std::vector<TarvikConstraint> constraints();
    // The teams a mission may name: the built-in ones, then the person's own.
    static std::vector<TarvikTeam> teams(const std::vector<TarvikOrbTeam>& own);
    // The team whose id is `nameOrID` (in either letter case), else the first whose name is, ignoring
    // letter case and surrounding spaces.
    static std::optional<TarvikTeam> find(std::string_view nameOrID, const std::vector<TarvikTeam>& teams);
};
