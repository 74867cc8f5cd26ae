#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <functional>
#include <string>
#include <vector>

// A team as the phone-style screens list it: its agents by id and its invited people by handle,
// each list in the order given. Every key of its JSON form is required, with exactly its type.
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

template <>
struct std::hash<TarvikTeamSummary> {
    std::size_t operator()(const TarvikTeamSummary& team) const noexcept;
};
