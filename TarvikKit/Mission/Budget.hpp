#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <optional>

// The tokens a mission run may spend, the share held back for verification and a few limits. It
// enforces nothing: its holder charges `spent` and asks the queries.
struct TarvikBudget {
    std::int64_t limit = 0;
    std::int64_t expected = 0;
    std::int64_t spent = 0;
    std::int64_t reservedForVerification = 0;
    std::int64_t orchestrationOverhead = 0;
    std::optional<std::int64_t> maxToolCalls;
    std::int64_t maxRetries = 0;
    std::optional<tarvik::Date> deadline;

    // What a headless mission from the command line runs under.
    static TarvikBudget mission() { return {100000, 0, 0, 20000, 0, std::nullopt, 2, std::nullopt}; }

    // What is left for ordinary work, never below 0.
    std::int64_t availableForWork() const;
    // What is left at all, never below 0.
    std::int64_t remaining() const;
    bool isExhausted() const { return spent >= limit; }
    // Whether `tokens` more may be spent at `now`: never a negative amount, nothing after the
    // deadline, and ordinary work never out of the verification's share.
    bool admits(std::int64_t tokens, bool isVerification, tarvik::Date now) const;
    std::optional<double> overheadShare() const;

    friend bool operator==(const TarvikBudget&, const TarvikBudget&) = default;
};

template <>
struct tarvik::json::Coding<TarvikBudget> {
    static Value encode(const TarvikBudget& value);
    static TarvikBudget decode(const Value& value, const Path& path);
};
