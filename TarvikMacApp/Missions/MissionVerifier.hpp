#pragma once

#include "TarvikKit/Agent/Evidence.hpp"
#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Model/ModelGateway.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"
#include "TarvikKit/Work/Verification.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class TarvikKernel;

// A second agent that establishes, on its own and without changing anything, which done conditions
// of a mission hold. Its tools are the worker's that only look, opened on a read-only view of the
// folder, so that even its commands cannot change it.
struct TarvikMissionVerifier {
    std::filesystem::path root;
    TarvikModelGateway gateway;
    TarvikKernel* kernel = nullptr;
    std::vector<std::shared_ptr<TarvikAgentTool>> tools;

    // Never throws: every failure ends up in the verification.
    TarvikVerification check(const TarvikWorkItem& mission, const std::string& asked,
                             const std::vector<TarvikEvidence>& evidence, const tarvik::Uuid& claimedBy,
                             const TarvikModelChoice& model, std::stop_token stop = {}) const;

    // The tools the verifier is given: those that neither write nor delete, each in its
    // read-only form; a tool that has none is left out.
    std::vector<std::shared_ptr<TarvikAgentTool>> lookingTools() const;

    std::string brief(const TarvikDoneCriteria& contract, const std::string& asked) const;
    static std::map<std::string, bool> parse(std::string_view answer);
    static TarvikDoneCriteria fill(const TarvikDoneCriteria& contract, std::string_view answer,
                                   const std::vector<TarvikEvidence>& evidence);
    static bool disagrees(const TarvikDoneCriteria& criteria, std::string_view answer);
    static std::string shortfall(const TarvikDoneCriteria& criteria);
};
