#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikKit/Team/Constitution.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_MEMBER_KIND(X) X(human) X(agent)
enum class TarvikMemberKind { TARVIK_ENUMERATE_MEMBER_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikMemberKind, TARVIK_ENUMERATE_MEMBER_KIND)

// One person or agent of a room; everything else in the room names it by its id.
struct TarvikMember {
    std::string id{};
    TarvikMemberKind kind = TarvikMemberKind::human;
    std::string displayName{};
    std::optional<TarvikAgentRole> role{};
    tarvik::Date joinedAt{};

    friend bool operator==(const TarvikMember&, const TarvikMember&) = default;
};

// Where the people and the agents of a project share tasks.
struct TarvikRoom {
    std::string id{};
    std::string name{};
    std::optional<tarvik::Uuid> projectID{};
    std::vector<TarvikMember> members{};
    TarvikConstitution constitution{};
    tarvik::Date createdAt{};

    // The first member with exactly this id.
    std::optional<TarvikMember> member(const std::string& id) const;
    std::vector<TarvikMember> humans() const;
    std::vector<TarvikMember> agents() const;

    friend bool operator==(const TarvikRoom&, const TarvikRoom&) = default;
};

#define TARVIK_ENUMERATE_INVITATION_STATE(X) X(pending) X(accepted) X(declined) X(withdrawn)
enum class TarvikInvitationState { TARVIK_ENUMERATE_INVITATION_STATE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikInvitationState, TARVIK_ENUMERATE_INVITATION_STATE)

// One member of a room asking another to take part, on a task or in general.
struct TarvikInvitation {
    std::string id{};
    std::string roomID{};
    std::optional<std::string> taskID{};
    std::string invited{};
    std::string invitedBy{};
    std::string note{};
    TarvikInvitationState state = TarvikInvitationState::pending;
    tarvik::Date at{};

    friend bool operator==(const TarvikInvitation&, const TarvikInvitation&) = default;
};

template <>
struct tarvik::json::Coding<TarvikMember> {
    static Value encode(const TarvikMember& value);
    static TarvikMember decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikRoom> {
    static Value encode(const TarvikRoom& value);
    static TarvikRoom decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikInvitation> {
    static Value encode(const TarvikInvitation& value);
    static TarvikInvitation decode(const Value& value, const Path& path);
};
