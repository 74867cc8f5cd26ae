/*
 * Derives three summaries from a list of evolution events: how complete the predictions were, how
 * many changes count as verified evolutions, and which regressions are still open. The functions
 * share no state and leave the events they are given untouched, so they can be called in any
 * order. Where time order matters, a function sorts a list of its own.
 */
#include "TarvikKit/Brain/EvolutionReport.hpp"

#include <algorithm>

std::optional<double> TarvikAccuracy::share() const
{
    if (analysed == 0)
        return std::nullopt;
    return static_cast<double>(complete) / static_cast<double>(analysed);
}

namespace TarvikEvolutionReport {

TarvikAccuracy accuracy(const std::vector<TarvikEvolutionEvent>& events)
{
    TarvikAccuracy result;
    for (const TarvikEvolutionEvent& event : events) {
        // An empty result means the event cannot be judged, so it counts neither as analysed nor
        // as a miss.
        const auto complete = event.predictionWasComplete();
        if (!complete)
            continue;
        ++result.analysed;
        if (!*complete)
            result.misses.push_back(event);
    }
    std::stable_sort(result.misses.begin(), result.misses.end(),
                     [](const TarvikEvolutionEvent& a, const TarvikEvolutionEvent& b) { return a.at > b.at; });
    // Each analysed event is either complete or a miss: 5 analysed with 2 misses leaves 3
    // complete.
    result.complete = result.analysed - static_cast<std::int64_t>(result.misses.size());
    return result;
}

std::int64_t verifiedEvolutions(const std::vector<TarvikEvolutionEvent>& events)
{
    return std::count_if(events.begin(), events.end(), [](const TarvikEvolutionEvent& event) {
        return event.kind == TarvikEvolutionKind::change && event.outcome == TarvikEvolutionOutcome::verified &&
               event.predicted && event.actual && event.actual->regressions == 0;
    });
}

std::vector<TarvikEvolutionEvent> openRegressions(const std::vector<TarvikEvolutionEvent>& events)
{
    std::vector<TarvikEvolutionEvent> byTime = events;
    std::stable_sort(byTime.begin(), byTime.end(),
                     [](const TarvikEvolutionEvent& a, const TarvikEvolutionEvent& b) { return a.at < b.at; });
    std::vector<TarvikEvolutionEvent> open;
    for (TarvikEvolutionEvent& event : byTime) {
        // One clearing event empties the whole list, not just a matching regression, and an event
        // without actual figures clears too.
        const bool clears = (event.kind == TarvikEvolutionKind::change || event.kind == TarvikEvolutionKind::revert) &&
                            event.outcome == TarvikEvolutionOutcome::verified &&
                            (!event.actual || event.actual->testsFailed == 0);
        if (event.kind == TarvikEvolutionKind::regression)
            open.push_back(std::move(event));
        else if (clears)
            open.clear();
    }
    return open;
}

} // namespace TarvikEvolutionReport
