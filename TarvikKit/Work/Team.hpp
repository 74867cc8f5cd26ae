#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What an agent is on a team: the one who leads and decides, one who does the work, or one who
// checks it.
#define TARVIK_ENUMERATE_TEAM_ROLE(X) X(leader) X(member) X(reviewer)
enum class TarvikTeamRole { TARVIK_ENUMERATE_TEAM_ROLE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikTeamRole, TARVIK_ENUMERATE_TEAM_ROLE)

// Whether the role may hand work to others.
constexpr bool mayDelegate(TarvikTeamRole role)
{
    return role == TarvikTeamRole::leader;
}

// Whether the role may settle a disagreement.
constexpr bool mayDecide(TarvikTeamRole role)
{
    return role == TarvikTeamRole::leader;
}

// One agent on a team, named by its agent id.
struct TarvikTeamMember {
    std::string id;
    TarvikTeamRole role;
    std::string here_for;

    friend bool operator==(const TarvikTeamMember&, const TarvikTeamMember&) = default;
};

// A small named group of agents working towards one goal.
struct TarvikTeam {
    tarvik::Uuid id;
    std::string name;
    std::string goal;
    std::vector<TarvikTeamMember> members;
    std::vector<std::string> shared;
    std::int64_t concurrency;
    tarvik::Date created;

    // The first member who leads.
    std::optional<TarvikTeamMember> leader() const;
    // The members who do the work, in member order.
    std::vector<TarvikTeamMember> workers() const;
    std::vector<TarvikTeamMember> reviewers() const;
    // The first member with this agent id.
    std::optional<TarvikTeamMember> member(const std::string& agentID) const;
    // What keeps this team from working, in a fixed order; empty for a sound team.
    std::vector<std::string> problems() const;

    friend bool operator==(const TarvikTeam&, const TarvikTeam&) = default;
};

template <>
struct tarvik::json::Coding<TarvikTeamMember> {
    static Value encode(const TarvikTeamMember& value);
    static TarvikTeamMember decode(const Value& value, const Path& path);
};

// Teams are read leniently: a key that cannot be read takes its default and the rest still
// count. The defaults' id and date are made fresh, from the clock given.
template <>
struct tarvik::json::Coding<TarvikTeam> {
    static Value encode(const TarvikTeam& value);
    static TarvikTeam decode(const Value& value, const Path& path);
    static TarvikTeam decode(const Value& value, const Path& path, const Clock& clock);
};
