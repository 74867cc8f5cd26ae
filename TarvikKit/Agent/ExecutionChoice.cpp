/*
 * Tests every environment in turn against the needs, records a verdict with a reason for each, and
 * picks the first that fits.
 */
#include "TarvikKit/Agent/ExecutionChoice.hpp"

#include <algorithm>

namespace {

std::string reasonFor(const TarvikExecutionEnvironment& environment, bool fits,
                      const std::set<TarvikExecutionCapability>& needing)
{
    // Checked first, so an offline place is reported as such without listing its missing grants.
    if (!environment.isOnline)
        return "offline";
    if (fits)
        return "satisfies every requirement";
    // Only what is not granted is named; a need granted but unsupported names nothing.
    std::vector<std::string_view> missing;
    for (TarvikExecutionCapability need : needing)
        if (!environment.granted.contains(need))
            missing.push_back(tarvik::rawName(need));
    // The set yields needs in enum order; sorting puts them in name order, so terminal and browser
    // read "missing: browser, terminal".
    std::ranges::sort(missing);
    std::string reason = "missing: ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            reason += ", ";
        reason += missing[i];
    }
    return reason;
}

} // namespace

TarvikExecutionChoice::Choice TarvikExecutionChoice::choose(const std::set<TarvikExecutionCapability>& needing,
                                                            const std::vector<TarvikExecutionEnvironment>& from)
{
    Choice choice;
    for (const TarvikExecutionEnvironment& environment : from) {
        const bool fits = environment.satisfies(needing);
        choice.considered.push_back({environment, fits, reasonFor(environment, fits, needing)});
        // The loop goes on after a match so that later places get their verdict too, but they
        // never replace the choice.
        if (fits && !choice.chosen)
            choice.chosen = environment;
    }
    return choice;
}
