#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>

// What a piece of agent work requires of a model.
struct TarvikModelNeeds {
    bool tools = false;
    bool vision = false;
    bool structuredOutput = false;
    std::int64_t contextTokens = 0;

    friend bool operator==(const TarvikModelNeeds&, const TarvikModelNeeds&) = default;
};

template <>
struct tarvik::json::Coding<TarvikModelNeeds> {
    static Value encode(const TarvikModelNeeds& value);
    static TarvikModelNeeds decode(const Value& value, const Path& path);
};
