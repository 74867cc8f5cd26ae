#pragma once

#include "TarvikKit/Usage/TokenCount.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>

// One metered model call.
struct TarvikSpend {
    tarvik::Uuid id;
    tarvik::Date at;
    TarvikTokenCount tokens;
    // Whether the provider gave a token count; fixed when the spend is made.
    bool reported = false;
    std::int64_t credits = 0;
    // What the call was for: agent name, " · ", model name; at most 120 characters.
    std::string reason;

    TarvikSpend() = default;
    // Negative credits become 0 and the reason keeps its first 120 characters.
    TarvikSpend(tarvik::Uuid id, tarvik::Date at, TarvikTokenCount tokens, std::int64_t credits,
                std::string_view reason);

    friend bool operator==(const TarvikSpend&, const TarvikSpend&) = default;
};

template <>
struct std::hash<TarvikSpend> {
    std::size_t operator()(const TarvikSpend& spend) const noexcept;
};

// Every key is required; values are read as they were stored.
template <>
struct tarvik::json::Coding<TarvikSpend> {
    static Value encode(const TarvikSpend& spend);
    static TarvikSpend decode(const Value& value, const Path& path);
};
