#pragma once

#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikPlatform/EnumNames.hpp"

#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_WORLD_RISK(X) X(low) X(medium) X(high)
enum class TarvikWorldRisk { TARVIK_ENUMERATE_WORLD_RISK(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikWorldRisk, TARVIK_ENUMERATE_WORLD_RISK)

inline int rank(TarvikWorldRisk risk)
{
    return static_cast<int>(risk);
}

// One region of the world map: the components of one kind.
struct TarvikWorldGroup {
    std::string id;
    std::string name;
    std::vector<std::string> componentIDs;
    // The one summary the region's components have, when exactly one has any.
    std::string purpose;

    friend bool operator==(const TarvikWorldGroup&, const TarvikWorldGroup&) = default;
};

// What the brain records about one region.
struct TarvikWorldFacts {
    TarvikMeasure components;
    std::vector<std::string> dependencies;
    std::vector<std::string> dependents;
    TarvikMeasure tests;
    std::vector<std::string> decisions;
    TarvikWorldRisk risk = TarvikWorldRisk::low;
    std::optional<tarvik::Date> lastChanged;

    friend bool operator==(const TarvikWorldFacts&, const TarvikWorldFacts&) = default;
};

namespace TarvikWorld {

// One region per component kind present, the kinds in the text order of their names.
std::vector<TarvikWorldGroup> groups(const TarvikBrain& brain);
TarvikWorldFacts facts(const TarvikWorldGroup& group, const TarvikBrain& brain);
// What removing the components would break, judged as if every fact still held.
TarvikImpact removal(const std::vector<std::string>& ids, const TarvikBrain& brain);
// One step up when more than half are untested, one more with more than five dependents.
TarvikWorldRisk risk(const std::vector<TarvikComponent>& components, std::size_t dependents);

} // namespace TarvikWorld
