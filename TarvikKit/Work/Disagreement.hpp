#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>
#include <vector>

struct TarvikTeam;

// Members of a team that came back with answers that contradict each other.
struct TarvikDisagreement {
    struct Position {
        std::string agentID;
        std::string says;
        std::vector<std::string> evidence;

        friend bool operator==(const Position&, const Position&) = default;
    };

    tarvik::Uuid id;
    tarvik::Uuid teamID;
    // What the agents disagree about; also what the person is asked when nothing else settles it.
    std::string about;
    std::vector<Position> positions;

    friend bool operator==(const TarvikDisagreement&, const TarvikDisagreement&) = default;
};

// How a disagreement is settled. Every outcome carries its text: the winner and why, the
// deciding leader's agent id, or what to put to the person.
struct TarvikResolution {
    enum class Kind { evidence, leaderDecided, askThePerson };

    static TarvikResolution evidence(std::string winner, std::string because)
    {
        return {Kind::evidence, std::move(winner), std::move(because)};
    }
    static TarvikResolution leaderDecided(std::string leader) { return {Kind::leaderDecided, std::move(leader), {}}; }
    static TarvikResolution askThePerson(std::string question) { return {Kind::askThePerson, std::move(question), {}}; }

    Kind kind;
    // The winner, the leader, or the question.
    std::string text;
    // Why the winner won; empty for the other kinds.
    std::string because;

    friend bool operator==(const TarvikResolution&, const TarvikResolution&) = default;
};

namespace TarvikDisagreements {

// Evidence first: a position that alone shows evidence wins; with none, the team's leader
// decides; several backed positions, or none and nobody leading, go to the person.
TarvikResolution resolve(const TarvikDisagreement& disagreement, const TarvikTeam& team);

} // namespace TarvikDisagreements

template <>
struct tarvik::json::Coding<TarvikDisagreement::Position> {
    static Value encode(const TarvikDisagreement::Position& value);
    static TarvikDisagreement::Position decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikDisagreement> {
    static Value encode(const TarvikDisagreement& value);
    static TarvikDisagreement decode(const Value& value, const Path& path);
};
