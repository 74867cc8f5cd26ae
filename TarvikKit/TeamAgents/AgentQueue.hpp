#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_TASK_STATE(X) X(waiting) X(claimed) X(done) X(failed) X(refused)
enum class TarvikTaskState { TARVIK_ENUMERATE_TASK_STATE(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikTaskState, TARVIK_ENUMERATE_TASK_STATE)

// One task of a team's queue: what was asked, by whom and when, and how far it has come.
struct TarvikAgentTask {
    tarvik::Uuid id;
    std::string asked;
    std::string by;
    tarvik::Date at;
    TarvikTaskState state = TarvikTaskState::waiting;
    std::optional<std::string> claimedBy;
    std::optional<tarvik::Date> claimedAt;
    std::optional<std::string> outcome;
    std::optional<tarvik::Date> endedAt;

    friend bool operator==(const TarvikAgentTask&, const TarvikAgentTask&) = default;
};

// A team's tasks in the order they were added. Only the views the team screen reads are here yet;
// claiming, finishing and releasing come with the queue itself.
struct TarvikAgentQueue {
    std::vector<TarvikAgentTask> tasks;

    std::vector<TarvikAgentTask> waiting() const;
    std::vector<TarvikAgentTask> running() const;
    // The ended tasks, the most recently ended first (by `endedAt`, else by `at`).
    std::vector<TarvikAgentTask> finished() const;

    friend bool operator==(const TarvikAgentQueue&, const TarvikAgentQueue&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentTask> {
    static Value encode(const TarvikAgentTask& task);
    static TarvikAgentTask decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAgentQueue> {
    static Value encode(const TarvikAgentQueue& queue);
    static TarvikAgentQueue decode(const Value& value, const Path& path);
};
