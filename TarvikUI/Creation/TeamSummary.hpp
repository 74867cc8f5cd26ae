#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <string>
#include <vector>

// A team as the phone-style screens list it: its agents and its people.
struct TarvikTeamSummary {
    std::string id;
    std::string name;
    std::vector<std::string> agentIDs;
    std::vector<std::string> people;

    friend bool operator==(const TarvikTeamSummary&, const TarvikTeamSummary&) = default;
};

template <>
struct tarvik::json::Coding<TarvikTeamSummary> {
    static Value encode(const TarvikTeamSummary& team);
    static TarvikTeamSummary decode(const Value& value, const Path& path);
};
