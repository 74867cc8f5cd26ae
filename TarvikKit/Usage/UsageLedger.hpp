#pragma once

#include "TarvikKit/Usage/Calendar.hpp"
#include "TarvikKit/Usage/Spend.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <map>
#include <optional>
#include <vector>

// The metered model calls of the person, oldest first, at most `limit` of them.
struct TarvikUsageLedger {
    static constexpr std::size_t limit = 5000;

    std::vector<TarvikSpend> spends;

    // Appends the spend; beyond the limit the oldest spends go.
    void record(TarvikSpend spend);

    // Tokens of every spend.
    std::int64_t total() const;
    // Spends without a reported token count.
    std::int64_t unreported() const;
    // Tokens per day, keyed by the day's first moment; days without spends have no entry.
    std::map<tarvik::Date, std::int64_t> byDay(const TarvikCalendar& calendar) const;
    // The largest day total; none for an empty ledger.
    std::optional<std::int64_t> peak(const TarvikCalendar& calendar) const;
    // Tokens of the day that holds `date`.
    std::int64_t spent(tarvik::Date on, const TarvikCalendar& calendar) const;
    // The spends of the day that holds `date`, newest first.
    std::vector<TarvikSpend> spendsOn(tarvik::Date on, const TarvikCalendar& calendar) const;

    friend bool operator==(const TarvikUsageLedger&, const TarvikUsageLedger&) = default;
};

// "spends" is required and one spend that does not read fails the whole ledger.
template <>
struct tarvik::json::Coding<TarvikUsageLedger> {
    static Value encode(const TarvikUsageLedger& ledger);
    static TarvikUsageLedger decode(const Value& value, const Path& path);
};
