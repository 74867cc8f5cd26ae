#pragma once

#include "TarvikKit/Agent/Priority.hpp"
#include "TarvikKit/Work/DoneCriteria.hpp"
#include "TarvikKit/Work/WorkLevel.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

// One unit of work at one level: what was asked, what "done" means, where it stands, who owns
// it and what it waits for.
struct TarvikWorkItem {
    tarvik::Uuid id;
    TarvikWorkLevel level = TarvikWorkLevel::task;
    std::optional<tarvik::Uuid> parentID;
    std::string asked;
    std::string title;
    std::optional<std::string> domain;
    std::optional<tarvik::Uuid> ownerAgentID;
    std::vector<tarvik::Uuid> dependsOn;
    TarvikDoneCriteria criteria;
    TarvikWorkState state = TarvikWorkState::created();
    TarvikPriority priority = TarvikPriority::normal;
    tarvik::Date created;

    // What a planner decides of a new item; the rest is alike for every new item.
    struct Planned {
        TarvikWorkLevel level = TarvikWorkLevel::task;
        std::optional<tarvik::Uuid> parentID = std::nullopt;
        std::string asked{};
        std::string title{};
        std::optional<std::string> domain = std::nullopt;
        std::vector<tarvik::Uuid> dependsOn{};
        TarvikDoneCriteria criteria{};
    };
    // A new item under a fresh id, made at `now`, owned by nobody, in its first state at normal
    // priority.
    static TarvikWorkItem fresh(Planned planned, tarvik::Date now);

    // Moves to `target` when the work model allows the move; false leaves the item unchanged.
    bool transition(const TarvikWorkState& target);

    friend bool operator==(const TarvikWorkItem&, const TarvikWorkItem&) = default;
};

template <>
struct tarvik::json::Coding<TarvikWorkItem> {
    static Value encode(const TarvikWorkItem& value);
    static TarvikWorkItem decode(const Value& value, const Path& path);
};
