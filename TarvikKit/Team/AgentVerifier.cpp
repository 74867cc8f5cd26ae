/*
 * Condenses a configuration into pass or fail checks with a detail text for each. `verify` runs
 * the scanner for the overall safety verdict, then sorts the requested capabilities itself so that
 * role limits and absolute limits fail separately. Callers read the result through `passed` and
 * `failures`.
 */
#include "TarvikKit/Team/AgentVerifier.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/AgentScanner.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

std::string namesOf(const std::vector<TarvikCapability>& capabilities)
{
    std::vector<std::string> names;
    for (const TarvikCapability capability : capabilities)
        names.emplace_back(tarvik::rawName(capability));
    return tarvik::text::joined(names, ", ");
}

} // namespace

bool TarvikAgentVerification::passed() const
{
    // True for an empty list of checks as well, so a default-constructed verification passes.
    return std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.passed; });
}

std::vector<TarvikVerificationCheck> TarvikAgentVerification::failures() const
{
    std::vector<TarvikVerificationCheck> failed;
    std::copy_if(checks.begin(), checks.end(), std::back_inserter(failed), [](const auto& c) { return !c.passed; });
    return failed;
}

TarvikAgentVerification TarvikAgentVerifier::verify(const TarvikAgentConfig& config)
{
    using Kind = TarvikVerificationCheck::Kind;
    const TarvikSafetyReport report = TarvikAgentScanner::scan(config);
    const TarvikAgentGrant standard = TarvikAgentGrant::standard(config.identity.role);
    std::vector<TarvikCapability> outsideRole;
    std::vector<TarvikCapability> beyondAnyAgent;
    for (const TarvikCapability capability : config.requestedCapabilities) {
        // Each capability lands in at most one list. Requesting `accessSecrets` therefore fails
        // the boundaries check and leaves the capabilities check untouched.
        if (isUnownable(capability))
            beyondAnyAgent.push_back(capability);
        else if (standard.permission(capability) == TarvikPermission::denied)
            outsideRole.push_back(capability);
    }
    std::vector<std::string> issues;
    for (const TarvikSafetyFinding& finding : report.findings)
        issues.emplace_back(tarvik::rawName(finding.issue));
    const TarvikAgentBrief& brief = config.brief;
    const bool complete = !brief.objective.empty() && !brief.successCriteria.empty();
    // Findings short of a blocked verdict still pass the first check, but their issues are listed
    // in its detail. If the objective and the success criteria are both empty, the completeness
    // detail names the objective.
    return {{
        {Kind::configuration, report.verdict() != TarvikSafetyVerdict::blocked, tarvik::text::joined(issues, ", ")},
        {Kind::capabilities, outsideRole.empty(), namesOf(outsideRole)},
        {Kind::completeness, complete, brief.objective.empty() ? "objective" : "successCriteria"},
        {Kind::boundaries, beyondAnyAgent.empty(), namesOf(beyondAnyAgent)},
    }};
}
