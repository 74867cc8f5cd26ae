#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/Measure.hpp"
#include "TarvikKit/Brain/Snapshot.hpp"
#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <string>
#include <vector>

// An alternative version of the project, pursued under a hypothesis, with its earlier states.
struct TarvikUniverse {
    std::string id;
    std::string name;
    std::string hypothesis;
    TarvikBrain brain;
    std::optional<tarvik::Bytes> document;
    std::vector<std::string> agents;
    // Oldest first.
    std::vector<TarvikSnapshot> history;

    // Keeps the current state as a snapshot labelled `label`, then takes the new brain and
    // document (none clears it).
    void advance(TarvikBrain to, std::optional<tarvik::Bytes> newDocument, std::string label,
                 const tarvik::Clock& clock = tarvik::SystemClock::shared());

    friend bool operator==(const TarvikUniverse&, const TarvikUniverse&) = default;
};

// One dimension universes are compared on.
struct TarvikUniverseAxis {
    std::string id;
    std::string name;
    TarvikMeasure measure;
    bool lowerIsBetter = true;

    friend bool operator==(const TarvikUniverseAxis&, const TarvikUniverseAxis&) = default;
};

template <>
struct tarvik::json::Coding<TarvikUniverse> {
    static Value encode(const TarvikUniverse& universe);
    static TarvikUniverse decode(const Value& value, const Path& path);
};
