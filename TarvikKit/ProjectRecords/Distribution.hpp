#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>

#define TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL(X) X(liveLink) X(adhocOTA) X(testFlight) X(appStore)
// How a finished build is handed out.
enum class TarvikDistributionChannel { TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL(TARVIK_ENUM_CASE) };

// One hand-out of one build. An expiry in the past changes nothing: the record never looks at the
// clock.
struct TarvikDistribution {
    tarvik::Uuid id{};
    tarvik::Uuid buildID{};
    TarvikDistributionChannel channel = TarvikDistributionChannel::liveLink;
    std::string url{}; // an absolute address text
    std::optional<tarvik::Date> expiresAt{};

    friend bool operator==(const TarvikDistribution&, const TarvikDistribution&) = default;
};

TARVIK_ENUM_NAMES(TarvikDistributionChannel, TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL)

template <>
struct std::hash<TarvikDistribution> {
    std::size_t operator()(const TarvikDistribution& distribution) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikDistribution> {
    static Value encode(const TarvikDistribution& distribution);
    static TarvikDistribution decode(const Value& value, const Path& path);
};
