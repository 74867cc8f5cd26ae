#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

// A team of agents the person put together: a name, the members, the files they all start from
// and a brief. Its chats are filed under its chat key, "team:" followed by its id in upper-case
// text.
struct TarvikOrbTeam {
    tarvik::Uuid id;
    // As typed, not trimmed.
    std::string name;
    // Agent ids in the order they were chosen; the router "orb" may be one of them.
    std::vector<std::string> members;
    // Absolute paths of the starting files and folders.
    std::vector<std::string> files;
    std::string brief;
    tarvik::Date created;

    std::string chatKey() const { return "team:" + id.string(); }

    friend bool operator==(const TarvikOrbTeam&, const TarvikOrbTeam&) = default;
};

// Every key is required with its type: a team that does not read whole is not a team.
template <>
struct tarvik::json::Coding<TarvikOrbTeam> {
    static Value encode(const TarvikOrbTeam& team);
    static TarvikOrbTeam decode(const Value& value, const Path& path);
};
