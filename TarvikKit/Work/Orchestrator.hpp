#pragma once

#include "TarvikKit/Work/IntentAnalyser.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TarvikAgentDefinition;
struct TarvikRule;

namespace tarvik {
class Clock;
}

// A request turned into work: the items, the waves they run in (one wave after another, the
// items of a wave side by side), the areas no agent covers, and a word for the person.
struct TarvikExecutionPlan {
    TarvikReading reading;
    std::vector<TarvikWorkItem> nodes;
    std::vector<std::vector<tarvik::Uuid>> waves;
    std::vector<std::string> gaps;
    std::string explanation;

    // Each item costs about a plan, a run and a check.
    std::size_t estimatedModelCalls() const { return 3 * nodes.size(); }
};

namespace TarvikOrchestrator {

// The rules are accepted for the callers' sake; they do not shape the plan.
TarvikExecutionPlan plan(std::string_view request, const std::vector<TarvikAgentDefinition>& registry,
                         const std::vector<TarvikRule>& rules, const tarvik::Clock& clock);
TarvikExecutionPlan plan(std::string_view request, const std::vector<TarvikAgentDefinition>& registry,
                         const std::vector<TarvikRule>& rules);

// The agent that should own the item: the first that claims its area, else the one whose
// capabilities name most of its words.
std::optional<TarvikAgentDefinition> owner(const TarvikWorkItem& item,
                                           const std::vector<TarvikAgentDefinition>& agents);

} // namespace TarvikOrchestrator
