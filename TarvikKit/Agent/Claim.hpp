#pragma once

#include "TarvikKit/Agent/Evidence.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <vector>

// A statement an agent makes about its work, with the evidence it offers.
struct TarvikClaim {
    tarvik::Uuid id;
    std::string text;
    std::vector<TarvikEvidence> evidence;
    std::optional<tarvik::Uuid> byAgent;
    tarvik::Date at;

    // The evidence of an independent kind, in order.
    std::vector<TarvikEvidence> independent() const;
    bool isSupported() const;
    // The strongest kind among the evidence; none without evidence.
    std::optional<TarvikEvidenceKind> strongest() const;

    friend bool operator==(const TarvikClaim&, const TarvikClaim&) = default;
};

template <>
struct tarvik::json::Coding<TarvikClaim> {
    static Value encode(const TarvikClaim& value);
    static TarvikClaim decode(const Value& value, const Path& path);
};
