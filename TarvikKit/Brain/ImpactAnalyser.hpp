#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Measure.hpp"

#include <optional>
#include <string>
#include <vector>

// One component a change reaches, how far from where it starts and through which neighbour.
struct TarvikReach {
    std::string componentID{};
    std::int64_t hops = 0;
    std::optional<std::string> via{};
    TarvikBrainState state = TarvikBrainState::verified;

    const std::string& id() const { return componentID; }

    friend bool operator==(const TarvikReach&, const TarvikReach&) = default;
};

// How risky a change is, and which factor says so most.
struct TarvikRisk {
#define TARVIK_ENUMERATE_RISK_LEVEL(X) X(low) X(medium) X(high)
    enum class Level { TARVIK_ENUMERATE_RISK_LEVEL(TARVIK_ENUM_CASE) };
#define TARVIK_ENUMERATE_RISK_FACTOR(X) X(fanIn) X(untested) X(unverified)
    enum class Factor { TARVIK_ENUMERATE_RISK_FACTOR(TARVIK_ENUM_CASE) };

    Level level = Level::low;
    Factor dominant = Factor::fanIn;
    std::int64_t reachedCount = 0;
    std::int64_t totalComponents = 0;
    std::int64_t untestedCount = 0;
    std::int64_t unverifiedCount = 0;

    friend bool operator==(const TarvikRisk&, const TarvikRisk&) = default;
};

TARVIK_ENUM_NAMES(TarvikRisk::Level, TARVIK_ENUMERATE_RISK_LEVEL)
TARVIK_ENUM_NAMES(TarvikRisk::Factor, TARVIK_ENUMERATE_RISK_FACTOR)

// What a change to some components touches.
struct TarvikImpact {
    std::string intent{};
    std::vector<std::string> entry{};
    std::vector<std::string> unresolved{};
    std::vector<TarvikReach> reached{};
    std::vector<std::string> tests{};
    std::vector<std::string> decisions{};
    TarvikRisk risk{};

    std::vector<std::string> reachedIDs() const;
    std::int64_t unverifiedShare() const;
    TarvikPrediction prediction() const;

    friend bool operator==(const TarvikImpact&, const TarvikImpact&) = default;
};

// A component under simulated load.
struct TarvikPressurePoint {
    std::string id{};
    std::string componentID{};
    TarvikMeasure fanIn{};
    TarvikMeasure arrivals{};

    friend bool operator==(const TarvikPressurePoint&, const TarvikPressurePoint&) = default;
};

namespace TarvikImpactAnalyser {

// Walks from the entry components to everything that depends on them, directly or not.
TarvikImpact analyse(std::string intent, const std::vector<std::string>& entry, std::vector<std::string> unresolved,
                     const TarvikBrain& brain, const TarvikFileView& current);

} // namespace TarvikImpactAnalyser
