#pragma once

#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikKit/Brain/Universe.hpp"

#include <optional>
#include <string>
#include <vector>

// One universe on the seven axes.
struct TarvikUniverseScore {
    std::string id;
    std::string universe;
    std::vector<TarvikUniverseAxis> axes;

    TarvikUniverseScore(const TarvikUniverse& of, std::vector<TarvikUniverseAxis> axes);
    TarvikUniverseScore(std::string id, std::string universe, std::vector<TarvikUniverseAxis> axes);

    const TarvikUniverseAxis* axis(std::string_view id) const;

    friend bool operator==(const TarvikUniverseScore&, const TarvikUniverseScore&) = default;
};

namespace TarvikUniverseComparison {

struct Leader {
    std::string universe;
    double margin = 0;

    friend bool operator==(const Leader&, const Leader&) = default;
};

// Parts, coupling, untested, decided, constraints, outside and blast radius, in that order.
TarvikUniverseScore score(const TarvikUniverse& universe);
std::vector<TarvikUniverseScore> compare(const std::vector<TarvikUniverse>& universes);
// How many parts changing one component reaches on average, itself included.
TarvikMeasure blastRadius(const TarvikBrain& of);
// The universe best on the axis and by how much it leads the next; none for a tie at the top.
std::optional<Leader> leader(std::string_view on, const std::vector<TarvikUniverseScore>& among);
// One sentence per axis on which `score` is ahead of or behind `against`.
std::vector<std::string> explain(const TarvikUniverseScore& score, const TarvikUniverseScore& against);

} // namespace TarvikUniverseComparison
