#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// A saved state of a project's brain, with the agents on the team at the time.
struct TarvikSnapshot {
    tarvik::Uuid id;
    tarvik::Date takenAt;
    std::string label;
    TarvikBrain brain;
    std::vector<std::string> agents;

    friend bool operator==(const TarvikSnapshot&, const TarvikSnapshot&) = default;
};

template <>
struct tarvik::json::Coding<TarvikSnapshot> {
    static Value encode(const TarvikSnapshot& snapshot);
    static TarvikSnapshot decode(const Value& value, const Path& path);
};
