#include "TarvikKit/SystemModel/Findings.hpp"

#include <algorithm>

std::optional<std::string> TarvikAutopilot::summary(const std::vector<TarvikFinding>& findings)
{
    if (findings.empty())
        return std::nullopt;
    const auto all = static_cast<std::int64_t>(findings.size());
    const auto urgent = std::count_if(findings.begin(), findings.end(), [](const TarvikFinding& finding) {
        return finding.weight == TarvikFinding::Weight::urgent;
    });
    if (urgent > 0)
        return std::to_string(urgent) + " thing" + (urgent == 1 ? "" : "s") + " worth your attention, and " +
               std::to_string(all - urgent) + " more.";
    return std::to_string(all) + " thing" + (all == 1 ? "" : "s") + " worth a look.";
}

std::optional<TarvikDrift::Level> TarvikIntegrityReport::worst() const
{
    if (drifts.empty())
        return std::nullopt;
    return std::max_element(drifts.begin(), drifts.end(),
                            [](const TarvikDrift& left, const TarvikDrift& right) { return left.level < right.level; })
        ->level;
}
