/*
 * Holds the snapshot that TarvikRun::advance() appends when a stage is left, and the marks that
 * decide whether a result is ready. Both are plain values compared member by member; the
 * completion queries are computed from the marks on each call, so nothing has to be refreshed
 * after a mark changes.
 */
#pragma once

#include "TarvikKit/Mission/Budget.hpp"
#include "TarvikKit/Mission/RunState.hpp"
#include "TarvikKit/Work/WorkState.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <map>
#include <optional>
#include <string>
#include <vector>

// A dated snapshot of a mission run at one stage. Never changes once made.
struct TarvikCheckpoint {
    tarvik::Uuid id;
    tarvik::Date at;
    // When written by advance(), the stage being left, not the one entered.
    TarvikStage stage = TarvikStage::understanding;
    // advance() puts the contract's goal here if the run's own objective is empty.
    std::string objective;
    // advance() writes one "must not touch" line for each forbidden path.
    std::vector<std::string> constraints;
    std::vector<std::string> touched;
    std::vector<std::string> completedSideEffects;
    std::map<tarvik::Uuid, TarvikWorkState> workStates;
    std::optional<TarvikBudget> budget;

    friend bool operator==(const TarvikCheckpoint&, const TarvikCheckpoint&) = default;
};

// Whether a run's result is ready, on five points.
struct TarvikCompletion {
    struct Condition {
        std::string name;
        std::optional<bool> met;
        friend bool operator==(const Condition&, const Condition&) = default;
    };

    bool implemented = false;
    bool testsPass = false;
    bool contractHeld = false;
    bool noConflicts = false;
    // Empty means not checked, as distinct from a check that failed.
    std::optional<bool> flowsIntact;

    std::vector<Condition> conditions() const;
    // An unchecked mark counts as not met.
    bool isReady() const;
    std::vector<std::string> unmet() const;

    friend bool operator==(const TarvikCompletion&, const TarvikCompletion&) = default;
};

template <>
struct tarvik::json::Coding<TarvikCheckpoint> {
    static Value encode(const TarvikCheckpoint& value);
    static TarvikCheckpoint decode(const Value& value, const Path& path);
};
