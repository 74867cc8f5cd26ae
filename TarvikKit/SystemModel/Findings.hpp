#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/SystemModel/WatchState.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// Something a project's checks found worth attention.
struct TarvikFinding {
#define TARVIK_ENUMERATE_FINDING_KIND(X) X(architecture) X(tests) X(security) X(integrity) X(complexity)
    enum class Kind { TARVIK_ENUMERATE_FINDING_KIND(TARVIK_ENUM_CASE) };
#define TARVIK_ENUMERATE_FINDING_WEIGHT(X) X(note) X(worth) X(urgent)
    enum class Weight { TARVIK_ENUMERATE_FINDING_WEIGHT(TARVIK_ENUM_CASE) };

    std::string id;
    Kind kind = Kind::architecture;
    Weight weight = Weight::note;
    std::string headline;
    std::string evidence;
    std::string proposal;

    friend bool operator==(const TarvikFinding&, const TarvikFinding&) = default;
};
TARVIK_ENUM_NAMES(TarvikFinding::Kind, TARVIK_ENUMERATE_FINDING_KIND)
TARVIK_ENUM_NAMES(TarvikFinding::Weight, TARVIK_ENUMERATE_FINDING_WEIGHT)

template <>
struct tarvik::json::Coding<TarvikFinding> {
    static Value encode(const TarvikFinding& finding);
    static TarvikFinding decode(const Value& value, const Path& path);
};

// Looks over a brain and raises what deserves the person's attention.
namespace TarvikAutopilot {
// The findings of `brain` that are not dismissed, most weighty first, then by id. `previous` is the
// brain at an earlier moment, if any; `states` are the component states against the current files.
std::vector<TarvikFinding> watch(const TarvikBrain& brain, const TarvikBrain* previous,
                                 const std::map<std::string, TarvikBrainState>& states, const TarvikWatchState& state);
// One English line over the findings: how many are urgent and how many more; none for no findings.
std::optional<std::string> summary(const std::vector<TarvikFinding>& findings);
} // namespace TarvikAutopilot

// A proposal's clash with a recorded decision.
struct TarvikConflict {
#define TARVIK_ENUMERATE_CONFLICT_SEVERITY(X) X(low) X(medium) X(high)
    enum class Severity { TARVIK_ENUMERATE_CONFLICT_SEVERITY(TARVIK_ENUM_CASE) };

    std::string id;
    std::string proposal;
    std::string decisionID;
    std::string decisionTitle;
    std::string because;
    Severity severity = Severity::low;
    std::string matched;

    friend bool operator==(const TarvikConflict&, const TarvikConflict&) = default;
};
TARVIK_ENUM_NAMES(TarvikConflict::Severity, TARVIK_ENUMERATE_CONFLICT_SEVERITY)

// One principle the product moves away from.
struct TarvikDrift {
#define TARVIK_ENUMERATE_DRIFT_LEVEL(X) X(none) X(low) X(medium) X(high)
    enum class Level { TARVIK_ENUMERATE_DRIFT_LEVEL(TARVIK_ENUM_CASE) };

    std::string id;
    std::string principle;
    std::vector<std::string> against;
    Level level = Level::none;

    friend bool operator==(const TarvikDrift&, const TarvikDrift&) = default;
};
TARVIK_ENUM_NAMES(TarvikDrift::Level, TARVIK_ENUMERATE_DRIFT_LEVEL)

// How far the product keeps to its stated principles.
struct TarvikIntegrityReport {
    std::vector<TarvikDrift> drifts;
    std::vector<std::string> held;

    // The greatest drift level; none exactly when there is no drift.
    std::optional<TarvikDrift::Level> worst() const;

    friend bool operator==(const TarvikIntegrityReport&, const TarvikIntegrityReport&) = default;
};
