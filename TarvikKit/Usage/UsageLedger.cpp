/*
 * Keeps a bounded list of spends and works out every figure from it on request, with no stored
 * totals to keep in step. Day figures group spends by the start of day in the calendar passed in,
 * so another calendar can split the same ledger differently.
 */
#include "TarvikKit/Usage/UsageLedger.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

void TarvikUsageLedger::record(TarvikSpend spend)
{
    spends.push_back(std::move(spend));
    // Removes the whole excess, not just one spend, because a decoded ledger is not trimmed on
    // reading: 5003 spends after the append lose the first 3.
    if (spends.size() > limit)
        spends.erase(spends.begin(), spends.begin() + static_cast<std::ptrdiff_t>(spends.size() - limit));
}

std::int64_t TarvikUsageLedger::total() const
{
    std::int64_t sum = 0;
    for (const auto& spend : spends)
        sum = tarvik::saturatingAdd(sum, spend.tokens.total());
    return sum;
}

std::int64_t TarvikUsageLedger::unreported() const
{
    return std::count_if(spends.begin(), spends.end(), [](const TarvikSpend& spend) { return !spend.reported; });
}

std::map<tarvik::Date, std::int64_t> TarvikUsageLedger::byDay(const TarvikCalendar& calendar) const
{
    std::map<tarvik::Date, std::int64_t> days;
    for (const auto& spend : spends) {
        // A new day starts at 0 through operator[], so a day whose spends hold no tokens still
        // gets an entry.
        auto& tokens = days[calendar.startOfDay(spend.at)];
        tokens = tarvik::saturatingAdd(tokens, spend.tokens.total());
    }
    return days;
}

std::optional<std::int64_t> TarvikUsageLedger::peak(const TarvikCalendar& calendar) const
{
    std::optional<std::int64_t> largest;
    // The first day seeds the maximum, so a ledger with only zero-token days gives 0 while an
    // empty one gives none.
    for (const auto& [day, tokens] : byDay(calendar))
        largest = std::max(largest.value_or(tokens), tokens);
    return largest;
}

// 0 can mean either no spends that day or spends without tokens.
std::int64_t TarvikUsageLedger::spent(tarvik::Date on, const TarvikCalendar& calendar) const
{
    const auto days = byDay(calendar);
    const auto found = days.find(calendar.startOfDay(on));
    return found == days.end() ? 0 : found->second;
}

std::vector<TarvikSpend> TarvikUsageLedger::spendsOn(tarvik::Date on, const TarvikCalendar& calendar) const
{
    const tarvik::Date day = calendar.startOfDay(on);
    std::vector<TarvikSpend> found;
    for (const auto& spend : spends)
        if (calendar.startOfDay(spend.at) == day)
            found.push_back(spend);
    // The list is in recording order, which need not be time order, hence the sort. Being stable,
    // it keeps spends with equal times in the order they were recorded.
    std::stable_sort(found.begin(), found.end(),
                     [](const TarvikSpend& left, const TarvikSpend& right) { return left.at > right.at; });
    return found;
}

namespace tarvik::json {

Value Coding<TarvikUsageLedger>::encode(const TarvikUsageLedger& ledger)
{
    return ObjectWriter().set("spends", ledger.spends).take();
}

TarvikUsageLedger Coding<TarvikUsageLedger>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<std::vector<TarvikSpend>>("spends")};
}

} // namespace tarvik::json
