#pragma once

#include "TarvikKit/Agent/EvidenceKind.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One recorded observation with where and when it was taken and by which agent.
struct TarvikEvidence {
    static constexpr std::int64_t bodyLimit = 4000;

    tarvik::Uuid id;
    TarvikEvidenceKind kind = TarvikEvidenceKind::assertion;
    std::string source;
    std::string body;
    tarvik::Date at;
    std::optional<tarvik::Uuid> byAgent;
    std::optional<std::string> fingerprint;

    TarvikEvidence() = default;
    // Stores the fields as given except the body, which is trimmed to `bodyLimit` characters.
    TarvikEvidence(tarvik::Uuid id, TarvikEvidenceKind kind, std::string source, std::string_view body, tarvik::Date at,
                   std::optional<tarvik::Uuid> byAgent, std::optional<std::string> fingerprint);

    // The text unchanged when it has at most `limit` characters (grapheme clusters); otherwise
    // its head and tail around a line that says how much was left out. A limit below 80 leaves
    // no room for the tail and gives the head alone with that line.
    static std::string trim(std::string_view text, std::int64_t limit);

    friend bool operator==(const TarvikEvidence&, const TarvikEvidence&) = default;
};

template <>
struct tarvik::json::Coding<TarvikEvidence> {
    static Value encode(const TarvikEvidence& value);
    static TarvikEvidence decode(const Value& value, const Path& path);
};
