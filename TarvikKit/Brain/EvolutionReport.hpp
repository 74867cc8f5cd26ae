#pragma once

#include "TarvikKit/Brain/EvolutionEvent.hpp"

#include <optional>
#include <vector>

// How often a change's prediction named everything the change touched.
struct TarvikAccuracy {
    std::int64_t analysed = 0;
    std::int64_t complete = 0;
    std::vector<TarvikEvolutionEvent> misses{}; // newest first

    std::optional<double> share() const;

    friend bool operator==(const TarvikAccuracy&, const TarvikAccuracy&) = default;
};

namespace TarvikEvolutionReport {

TarvikAccuracy accuracy(const std::vector<TarvikEvolutionEvent>& events);
// Verified changes that were predicted, measured and caused no regression.
std::int64_t verifiedEvolutions(const std::vector<TarvikEvolutionEvent>& events);
// The regressions no later verified change or revert without failed tests has cleared, oldest first.
std::vector<TarvikEvolutionEvent> openRegressions(const std::vector<TarvikEvolutionEvent>& events);

} // namespace TarvikEvolutionReport
