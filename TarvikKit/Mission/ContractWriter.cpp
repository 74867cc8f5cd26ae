/*
 * Derives the components a task may change from the wording of its goal and the impact analysis
 * over the brain.
 */
#include "TarvikKit/Mission/ContractWriter.hpp"

#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/SystemModel/BriefMatch.hpp"

TarvikTaskContract TarvikContractWriter::draft(const std::string& goal, const TarvikBrain& brain,
                                               const std::set<std::string>& forbidding)
{
    const std::vector<std::string> mentioned = TarvikBriefMatch::components(brain, goal);
    std::set<std::string> allowed(mentioned.begin(), mentioned.end());
    // A goal that mentions no component skips the analysis and ends with an empty allowed set.
    if (!mentioned.empty())
        for (const TarvikReach& reach :
             TarvikImpactAnalyser::analyse(goal, mentioned, {}, brain, TarvikFileView::unknown()).reached)
            allowed.insert(reach.componentID);
    // Done last, so that a forbidden component is left out even if it was mentioned or reached.
    std::erase_if(allowed, [&](const std::string& id) { return forbidding.contains(id); });
    return {tarvik::Uuid::random(), goal, std::move(allowed), forbidding, true};
}
