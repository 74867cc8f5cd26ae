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

// One thing a team was asked to do.
struct TarvikAgentTask {
    tarvik::Uuid id;
    std::string asked;
    std::string by; // who asked, as the caller records it
    tarvik::Date at;
    TarvikTaskState state = TarvikTaskState::waiting;
    std::optional<std::string> claimedBy = std::nullopt;
    std::optional<tarvik::Date> claimedAt = std::nullopt;
    std::optional<std::string> outcome = std::nullopt;
    std::optional<tarvik::Date> endedAt = std::nullopt;

    bool isOpen() const { return state == TarvikTaskState::waiting || state == TarvikTaskState::claimed; }

    friend bool operator==(const TarvikAgentTask&, const TarvikAgentTask&) = default;
};

// A team's tasks in the order they were added. A plain value that never reads the clock: every
// time it records is passed in. Callers that share one serialise their changes.
struct TarvikAgentQueue {
    std::vector<TarvikAgentTask> tasks;

    void add(TarvikAgentTask task) { tasks.push_back(std::move(task)); }
    // The first waiting task, now claimed by the agent; nothing while the agent already holds one.
    std::optional<TarvikAgentTask> claim(std::string_view by, tarvik::Date now);
    // Ends the first task with the id, only when it is claimed.
    void finish(const tarvik::Uuid& id, TarvikTaskState as, std::string saying, tarvik::Date now);
    // Hands back to waiting every claim made strictly before the cut-off.
    void release(tarvik::Date claimedBefore);

    std::vector<TarvikAgentTask> waiting() const;
    std::vector<TarvikAgentTask> running() const;
    // The ended tasks, latest end first (a task without an end time by when it was asked).
    std::vector<TarvikAgentTask> finished() const;

    friend bool operator==(const TarvikAgentQueue&, const TarvikAgentQueue&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentTask> {
    static Value encode(const TarvikAgentTask& value);
    static TarvikAgentTask decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAgentQueue> {
    static Value encode(const TarvikAgentQueue& value);
    static TarvikAgentQueue decode(const Value& value, const Path& path);
};
