#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <set>
#include <string>

// What the person has seen of the findings: the ones dismissed and when they last looked.
struct TarvikWatchState {
    std::set<std::string> dismissed;
    std::optional<tarvik::Date> lastSeen;

    friend bool operator==(const TarvikWatchState&, const TarvikWatchState&) = default;
};

template <>
struct tarvik::json::Coding<TarvikWatchState> {
    static Value encode(const TarvikWatchState& watch);
    static TarvikWatchState decode(const Value& value, const Path& path);
};
