#pragma once

#include "TarvikKit/Forward.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <string>
#include <vector>

// What a model can do.
struct TarvikModelAbilities {
    std::int64_t contextTokens = 0;
    bool tools = false;
    bool parallelTools = false;
    bool vision = false;
    bool structuredOutput = false;
    bool streaming = false;

    // In words, what this model lacks for the given needs; empty when it meets them all.
    std::vector<std::string> shortfalls(const TarvikModelNeeds& needs) const;

    friend bool operator==(const TarvikModelAbilities&, const TarvikModelAbilities&) = default;
};

template <>
struct tarvik::json::Coding<TarvikModelAbilities> {
    static Value encode(const TarvikModelAbilities& value);
    static TarvikModelAbilities decode(const Value& value, const Path& path);
};
