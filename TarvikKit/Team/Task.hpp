#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_TASK_STATUS(X)                                                                                \
    X(proposed) X(accepted) X(planning) X(working) X(review) X(approved) X(done) X(abandoned) X(blocked)
enum class TarvikTaskStatus { TARVIK_ENUMERATE_TASK_STATUS(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikTaskStatus, TARVIK_ENUMERATE_TASK_STATUS)

inline constexpr std::array allTaskStatuses{
    TarvikTaskStatus::proposed, TarvikTaskStatus::accepted,  TarvikTaskStatus::planning,
    TarvikTaskStatus::working,  TarvikTaskStatus::review,    TarvikTaskStatus::approved,
    TarvikTaskStatus::done,     TarvikTaskStatus::abandoned, TarvikTaskStatus::blocked,
};

// Done and abandoned are final.
bool isTerminal(TarvikTaskStatus status);
// Whether a task may go from `from` to `to`: one step along the main flow, review back to working,
// into blocked or abandoned, and out of blocked into accepted, planning or working.
bool canMove(TarvikTaskStatus from, TarvikTaskStatus to);

// A task shared in a room: who owns it, who reviewed and approved it, what it waits on, the
// decisions it is tied to and how often it had to be redone.
struct TarvikTask {
    std::string id{};
    std::string roomID{};
    std::string title{};
    std::string intent{};
    std::optional<std::string> owner{};
    std::vector<std::string> reviewers{};
    TarvikTaskStatus status = TarvikTaskStatus::proposed;
    std::vector<std::string> dependencies{};
    std::optional<std::string> approvedBy{};
    std::vector<std::string> decisions{};
    std::int64_t reworks = 0;
    tarvik::Date createdAt{};

    friend bool operator==(const TarvikTask&, const TarvikTask&) = default;
};

// The room's agents proposed for the roles a task needs.
struct TarvikTeamProposal {
    struct Suggestion {
        TarvikAgentRole role = TarvikAgentRole::custom;
        std::optional<std::string> agentID{};
        std::string reason{};

        // Two suggestions of one proposal share an identity exactly when they are for the same role.
        std::string_view id() const { return tarvik::rawName(role); }

        friend bool operator==(const Suggestion&, const Suggestion&) = default;
    };

    std::string taskTitle{};
    std::vector<Suggestion> suggestions{};
    std::vector<TarvikAgentRole> unfilled{};

    friend bool operator==(const TarvikTeamProposal&, const TarvikTeamProposal&) = default;
};

template <>
struct tarvik::json::Coding<TarvikTask> {
    static Value encode(const TarvikTask& value);
    static TarvikTask decode(const Value& value, const Path& path);
};
