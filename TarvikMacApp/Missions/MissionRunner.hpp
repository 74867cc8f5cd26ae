#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/EvidenceKind.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Context/ContextItem.hpp"
#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Rules/Rule.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"
#include "TarvikKit/Runtime/Turn.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

class TarvikAgentGrant;

// One mission: a worker agent does a task in one folder with the workspace tools, on the agent
// runtime and kernel, and a second agent verifies the result. Every step becomes a run event,
// recorded and handed to `onEvent` in the same step. Keeps nothing between runs.
struct TarvikMissionRunner {
    std::filesystem::path root;
    // The person's current access token, asked whenever a model request is sent.
    std::function<std::optional<std::string>()> token;
    std::function<void(const TarvikRunEvent&)> onEvent;
    // Absent: the standard gateway on the backend's build function.
    std::optional<TarvikModelGateway> gateway;
    // The rules the worker follows, already settled against the task. Absent: the built-in rules of
    // its definition.
    std::optional<std::vector<TarvikRule>> rules = std::nullopt;

    // Never throws. A refused folder (see TarvikMacHere::folderRefusal) ends the run failed before
    // any agent starts. A stop request cancels the agents through the kernel and ends the run
    // cancelled, without verification.
    TarvikRun run(const std::string& asked, const std::string& model, const TarvikDoneCriteria& contract,
                  const TarvikAgentGrant& grant, const TarvikBudget& budget, std::stop_token stop = {}) const;

    // The worker's tools for `root`, in the order they are offered: seven, plus the project's
    // recipes when a project is recognised and git's status and diff in a checkout.
    std::vector<std::shared_ptr<TarvikAgentTool>> workerTools() const;

    // Who the worker is: an engineer of the development domain with `grant`'s capabilities.
    static TarvikAgentDefinition workerDefinition(const std::string& asked, const TarvikAgentGrant& grant);
    // The mission's unit of work: what was asked, and the contract as what "done" means.
    static TarvikWorkItem workItem(const std::string& asked, const TarvikDoneCriteria& contract, tarvik::Date now);
    // The locked choice of a model, by its name, with the model's default effort.
    static TarvikModelChoice modelChoice(const std::string& model);
    static TarvikEvidenceKind evidenceKind(std::string_view tool);
    // The texts of the turns that said something, one per line.
    static std::string spoken(const std::vector<TarvikTurn>& turns);
    // Why the worker stopped short of an ordinary last answer (a failed model call, an answer cut at
    // its length, a refusal), or nothing.
    static std::optional<std::string> cutShort(const std::vector<TarvikTurn>& turns);
    // Each call of the turn with its result; a call without one (refused) is left out.
    static std::vector<std::pair<const TarvikToolCall*, const TarvikToolResult*>> answeredCalls(const TarvikTurn& turn);
    static TarvikContextItem contextItem(TarvikContextItem::Kind kind, TarvikContent content, double relevance);
};
