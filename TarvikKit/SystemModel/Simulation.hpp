#pragma once

#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/Brain/Measure.hpp"

#include <map>
#include <string>
#include <vector>

// What is hit when one component becomes unavailable.
struct TarvikFailureReport {
    std::string origin;
    // The origin at 0 hops and everything depending on it, by hops, then id.
    std::vector<TarvikReach> affected;
    std::vector<std::string> untestedInPath;

    std::size_t count() const { return affected.size(); }

    friend bool operator==(const TarvikFailureReport&, const TarvikFailureReport&) = default;
};

// Where the load of a number of users concentrates.
struct TarvikLoadModel {
    std::int64_t users = 0;
    // At most eight, most loaded first.
    std::vector<TarvikPressurePoint> points;
    std::string assumption;

    friend bool operator==(const TarvikLoadModel&, const TarvikLoadModel&) = default;
};

namespace TarvikSimulation {

TarvikFailureReport failure(const std::string& of, const TarvikBrain& in);
TarvikLoadModel underLoad(std::int64_t users, const TarvikBrain& in);
// The keys both maps hold, in ascending order.
std::vector<TarvikReconciliation> reconcile(const std::map<std::string, TarvikMeasure>& predicted,
                                            const std::map<std::string, TarvikMeasure>& actual);

} // namespace TarvikSimulation
