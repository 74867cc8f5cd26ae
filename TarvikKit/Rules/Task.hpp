#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_TASK_STATUS(X)                                                                                \
    X(proposed) X(accepted) X(planning) X(working) X(review) X(approved) X(done) X(abandoned) X(blocked)
enum class TarvikTaskStatus { TARVIK_ENUMERATE_TASK_STATUS(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikTaskStatus, TARVIK_ENUMERATE_TASK_STATUS)

// A task shared in a room: who owns it, who reviewed and approved it, the decisions it is tied to
// and how often it had to be redone.
struct TarvikTask {
    std::optional<std::string> owner;
    std::vector<std::string> reviewers;
    TarvikTaskStatus status = TarvikTaskStatus::proposed;
    std::optional<std::string> approvedBy;
    std::vector<std::string> decisions;
    std::int64_t reworks = 0;

    friend bool operator==(const TarvikTask&, const TarvikTask&) = default;
};
