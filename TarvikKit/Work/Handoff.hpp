#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// Finished work passed from one member of a team to the member that goes on from there.
struct TarvikHandoff {
    tarvik::Uuid id;
    tarvik::Uuid teamID;
    std::string from;
    std::string to;
    tarvik::Uuid workID;
    std::string summary;
    std::vector<std::string> done;
    std::vector<std::string> remaining;
    std::vector<std::string> assumptions;
    std::vector<std::string> artifacts;
    tarvik::Date at;

    // What the receiving agent is told it has been given.
    std::string brief() const;

    friend bool operator==(const TarvikHandoff&, const TarvikHandoff&) = default;
};

template <>
struct tarvik::json::Coding<TarvikHandoff> {
    static Value encode(const TarvikHandoff& value);
    static TarvikHandoff decode(const Value& value, const Path& path);
};
