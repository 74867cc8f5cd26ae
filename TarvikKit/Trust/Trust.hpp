#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <array>
#include <optional>
#include <string_view>

// Where a text comes from, most trusted first; the raw value is the integer stored in JSON and
// the comparison operators compare it.
enum class TarvikTrust : int {
    system = 0,
    user = 1,
    project = 2,
    agent = 3,
    workspace = 4,
    toolResult = 5,
    external = 6,
};

inline constexpr std::array<TarvikTrust, 7> allTrusts{
    TarvikTrust::system,    TarvikTrust::user,       TarvikTrust::project,  TarvikTrust::agent,
    TarvikTrust::workspace, TarvikTrust::toolResult, TarvikTrust::external,
};

constexpr int rawValue(TarvikTrust trust)
{
    return static_cast<int>(trust);
}

constexpr std::optional<TarvikTrust> trustFromRawValue(long long raw)
{
    if (raw < 0 || raw > 6)
        return std::nullopt;
    return static_cast<TarvikTrust>(raw);
}

// Only the system, the person, the project and the agent itself may steer a model.
constexpr bool mayInstruct(TarvikTrust trust)
{
    return rawValue(trust) < 4;
}

// The level's word: "system", "you", "project", "agent", "workspace", "tool", "external".
constexpr std::string_view trustName(TarvikTrust trust)
{
    constexpr std::array<std::string_view, 7> names{
        "system", "you", "project", "agent", "workspace", "tool", "external",
    };
    return names[static_cast<std::size_t>(rawValue(trust))];
}

template <>
struct tarvik::json::Coding<TarvikTrust> {
    static Value encode(const TarvikTrust& value);
    static TarvikTrust decode(const Value& value, const Path& path);
};
