/*
 * Derives a report's verdict from its findings, and converts findings and reports to and from
 * JSON. The verdict is not written out, so a decoded report works it out again from the findings
 * it holds.
 */
#include "TarvikKit/Team/SafetyReport.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

TarvikSafetyVerdict TarvikSafetyReport::verdict() const
{
    // Blocking findings are looked for first because one outweighs all the others: promptInjection
    // alone gives review, but together with hiddenText it gives blocked.
    if (std::any_of(findings.begin(), findings.end(), [](const auto& finding) { return blocks(finding.issue); }))
        return TarvikSafetyVerdict::blocked;
    return findings.empty() ? TarvikSafetyVerdict::clean : TarvikSafetyVerdict::review;
}

namespace tarvik::json {

Value Coding<TarvikSafetyFinding>::encode(const TarvikSafetyFinding& value)
{
    return ObjectWriter().set("issue", value.issue).set("field", value.field).set("quote", value.quote).take();
}

TarvikSafetyFinding Coding<TarvikSafetyFinding>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<TarvikSafetyIssue>("issue"), o.required<std::string>("field"), o.required<std::string>("quote")};
}

Value Coding<TarvikSafetyReport>::encode(const TarvikSafetyReport& value)
{
    return ObjectWriter().set("findings", value.findings).take();
}

TarvikSafetyReport Coding<TarvikSafetyReport>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikSafetyFinding>>("findings")};
}

} // namespace tarvik::json
