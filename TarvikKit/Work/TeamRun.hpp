#pragma once

#include "TarvikKit/Agent/AgentResult.hpp"
#include "TarvikKit/Team/AgentQueue.hpp"
#include "TarvikKit/Work/Disagreement.hpp"
#include "TarvikKit/Work/Handoff.hpp"
#include "TarvikKit/Work/Team.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// One team doing one unit of work: each member's subtask with what the member handed back, and
// what was handed over and disagreed about along the way. Lives in memory only.
struct TarvikTeamRun {
    struct Assignment {
        tarvik::Uuid id;
        std::string memberID;
        TarvikWorkItem node;
        std::optional<TarvikAgentResult> result;

        bool isDone() const { return result.has_value(); }
        bool succeeded() const { return result && result->verdict == TarvikAgentResult::Verdict::completed; }

        friend bool operator==(const Assignment&, const Assignment&) = default;
    };

    tarvik::Uuid id;
    // A copy: the team as it was when the run was made.
    TarvikTeam team;
    TarvikWorkItem work;
    std::vector<Assignment> assignments;
    std::vector<TarvikHandoff> handoffs;
    std::vector<TarvikDisagreement> disagreements;
    TarvikWorkState state;
    // The members' tasks, as they claimed and finished them.
    TarvikAgentQueue queue = {};

    // Each member's first assignment.
    std::map<std::string, Assignment> byMember() const;
    std::vector<Assignment> finished() const;
    std::vector<Assignment> outstanding() const;
};
