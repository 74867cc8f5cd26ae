#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <array>
#include <optional>

// Who set a rule; the raw value is the integer stored in JSON, and rules order by it.
enum class TarvikRuleOrigin : int { system = 0, project = 1, architecture = 2, agent = 3, task = 4, person = 5 };

inline constexpr std::array<TarvikRuleOrigin, 6> allRuleOrigins{
    TarvikRuleOrigin::system, TarvikRuleOrigin::project, TarvikRuleOrigin::architecture,
    TarvikRuleOrigin::agent,  TarvikRuleOrigin::task,    TarvikRuleOrigin::person,
};

constexpr int rawValue(TarvikRuleOrigin origin)
{
    return static_cast<int>(origin);
}

constexpr std::optional<TarvikRuleOrigin> ruleOriginFromRawValue(long long raw)
{
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<TarvikRuleOrigin>(raw);
}

template <>
struct tarvik::json::Coding<TarvikRuleOrigin> {
    static Value encode(const TarvikRuleOrigin& value);
    static TarvikRuleOrigin decode(const Value& value, const Path& path);
};
