#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace TarvikKit {

#define TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL(X) X(liveLink) X(adhocOTA) X(testFlight) X(appStore)
// How a finished build is handed out.
enum class DistributionChannel { TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL(TARVIK_ENUM_CASE) };

// One hand-out of one build. An expiry in the past changes nothing: the record never looks at the
// clock.
struct Distribution {
    tarvik::Uuid id{};
    tarvik::Uuid buildID{};
    DistributionChannel channel = DistributionChannel::liveLink;
    std::string url{}; // an absolute address text
    std::optional<tarvik::Date> expiresAt{};

    friend bool operator==(const Distribution&, const Distribution&) = default;
};

} // namespace TarvikKit

TARVIK_ENUM_NAMES(TarvikKit::DistributionChannel, TARVIK_ENUMERATE_DISTRIBUTION_CHANNEL)

template <>
struct std::hash<TarvikKit::Distribution> {
    std::size_t operator()(const TarvikKit::Distribution& distribution) const noexcept;
};

template <>
struct tarvik::json::Coding<TarvikKit::Distribution> {
    static Value encode(const TarvikKit::Distribution& distribution);
    static TarvikKit::Distribution decode(const Value& value, const Path& path);
};
