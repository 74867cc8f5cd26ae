#pragma once

#include "TarvikKit/Schedule/Cadence.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One standing assignment of recurring or event-driven work to one agent, with the record of its
// runs.
struct TarvikAgentSchedule {
    tarvik::Uuid id;
    std::string agentID;
    std::string brief;
    TarvikCadence cadence;
    bool isEnabled = true;
    // Set: the cloud's runner runs it; clear: the runner on this machine.
    bool runsInCloud = false;
    // The lowest significance of a finding that is told to the person.
    TarvikSignificance speakOnlyIf = TarvikSignificance::worthKnowing;
    std::optional<tarvik::Date> lastRun;
    std::optional<tarvik::Date> lastFinding;
    // Completed runs in a row that found nothing.
    std::int64_t quietRuns = 0;
    tarvik::Date created;

    friend bool operator==(const TarvikAgentSchedule&, const TarvikAgentSchedule&) = default;

    // A field the tolerant reader could not read, and what it took instead.
    struct DefaultTaken {
        std::string key;
        // The key was missing or null, rather than holding something unreadable.
        bool missing = false;
        // The default as a person reads it: "on", "daily at 09:00", "a new id E621…".
        std::string takenAs;

        friend bool operator==(const DefaultTaken&, const DefaultTaken&) = default;
    };
    struct Reading;
    // Reads field by field: a key that is missing, null, of the wrong type or unreadable gives its
    // field the default and reading goes on; `now` is the creation time when "created" gives
    // none. Nothing when the value is not an object. A missing or null "lastRun" or "lastFinding"
    // is a schedule that has not run or found anything yet, and is not counted as a default.
    static std::optional<Reading> read(const tarvik::json::Value& value, tarvik::Date now);
};

struct TarvikAgentSchedule::Reading {
    TarvikAgentSchedule schedule;
    std::vector<DefaultTaken> defaults;
};

template <>
struct std::hash<TarvikAgentSchedule> {
    std::size_t operator()(const TarvikAgentSchedule& schedule) const noexcept;
};

// Written with every key but an absent "lastRun" or "lastFinding"; read as `read` does with the
// system clock, failing only for a value that is not an object.
template <>
struct tarvik::json::Coding<TarvikAgentSchedule> {
    static Value encode(const TarvikAgentSchedule& value);
    static TarvikAgentSchedule decode(const Value& value, const Path& path);
};
