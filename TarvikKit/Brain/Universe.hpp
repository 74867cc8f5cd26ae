#pragma once

#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// An alternative version of the project. Only what the system state document keeps is here yet;
// its app document and history come with the project brain.
struct TarvikUniverse {
    tarvik::Uuid id;
    std::string name;
    std::string hypothesis;
    TarvikBrain brain;
    std::vector<std::string> agents;

    friend bool operator==(const TarvikUniverse&, const TarvikUniverse&) = default;
};

template <>
struct tarvik::json::Coding<TarvikUniverse> {
    static Value encode(const TarvikUniverse& universe);
    static TarvikUniverse decode(const Value& value, const Path& path);
};
