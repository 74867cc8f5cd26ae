#pragma once

#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

// What changed from one snapshot to another.
struct TarvikSystemEvolution {
    TarvikSnapshot from;
    TarvikSnapshot to;
    std::vector<std::string> addedComponents{};
    std::vector<std::string> removedComponents{};
    std::int64_t addedDependencies = 0;
    std::int64_t removedDependencies = 0;
    // Decisions of `to` under ids `from` does not know, in `to`'s order.
    std::vector<TarvikDecision> decisions{};
    std::vector<std::string> addedAgents{};
    std::vector<std::string> removedAgents{};

    bool isUnchanged() const;
    std::int64_t netComponents() const;

    friend bool operator==(const TarvikSystemEvolution&, const TarvikSystemEvolution&) = default;
};

// A change prediction set against the components that really changed.
struct TarvikPredictionCheck {
    std::string intent;
    std::set<std::string> predicted;
    std::set<std::string> actual;

    std::vector<std::string> hit() const;
    std::vector<std::string> missed() const;
    std::vector<std::string> overreach() const;
    TarvikMeasure recall() const;
    bool wasComplete() const;

    friend bool operator==(const TarvikPredictionCheck&, const TarvikPredictionCheck&) = default;
};

namespace TarvikTimeMachine {

// By time taken, then by id text; stable.
std::vector<TarvikSnapshot> ordered(std::vector<TarvikSnapshot> snapshots);
// The latest snapshot taken on or before `date`.
std::optional<TarvikSnapshot> state(tarvik::Date date, const std::vector<TarvikSnapshot>& snapshots);
TarvikSystemEvolution compare(const TarvikSnapshot& from, const TarvikSnapshot& to);
// Components added, removed, or changed in kind, summary, paths or tests.
std::set<std::string> changed(const TarvikSnapshot& from, const TarvikSnapshot& to);
TarvikPredictionCheck check(const TarvikImpact& predicted, const TarvikSnapshot& from, const TarvikSnapshot& to);
// The decisions concerning the component, latest first.
std::vector<TarvikDecision> why(const std::string& componentID, const TarvikSnapshot& snapshot);

} // namespace TarvikTimeMachine
