/*
 * Turns the ledger's day totals into rows of seven cells. The range is fixed first, then its start
 * moves back to the calendar's first weekday, and a cursor walks forward day by day, looking up
 * each total. The cursor and the keys of the totals must both be day starts from the same
 * calendar, or the lookups find nothing.
 */
#include "TarvikKit/Usage/UsageGrid.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr std::size_t usageGridWeekLength = 7;

// The quarter bounds are inclusive: with a peak of 200, 50 tokens give level 1, 51 give 2 and 151
// give 4. Any positive count reaches at least 1, so a quiet day stays distinct from an idle one.
int usageLevel(std::int64_t tokens, std::int64_t peak)
{
    if (tokens < 1 || peak < 1)
        return 0;
    const double ratio = static_cast<double>(tokens) / static_cast<double>(peak);
    if (ratio <= 0.25)
        return 1;
    if (ratio <= 0.5)
        return 2;
    if (ratio <= 0.75)
        return 3;
    return 4;
}

// The first moment of the day after `day`. Day arithmetic keeps the time of day, which a day
// whose midnight was skipped by a daylight-saving change would otherwise shift for good.
std::optional<tarvik::Date> usageNextDay(tarvik::Date day, const TarvikCalendar& calendar)
{
    const auto next = calendar.addingDays(1, day);
    if (!next)
        return std::nullopt;
    return calendar.startOfDay(*next);
}

} // namespace

std::size_t std::hash<TarvikUsageDay>::operator()(const TarvikUsageDay& day) const noexcept
{
    return tarvik::HashFeed()
        .add(day.id.sinceReferenceDate)
        .add(day.day.sinceReferenceDate)
        .add(day.tokens)
        .add(day.level)
        .add(day.isReal)
        .value();
}

std::vector<std::vector<TarvikUsageDay>> TarvikUsageGrid::weeks(tarvik::Date ending, int days,
                                                                const TarvikUsageLedger& ledger,
                                                                const TarvikCalendar& calendar)
{
    if (days < 1)
        return {};
    const auto totals = ledger.byDay(calendar);
    std::int64_t peak = 0;
    for (const auto& [day, tokens] : totals)
        peak = std::max(peak, tokens);

    const tarvik::Date end = calendar.startOfDay(ending);
    // The end day is part of the range, so 7 days means moving back 6.
    const auto movedStart = calendar.addingDays(1 - static_cast<std::int64_t>(days), end);
    if (!movedStart)
        return {};
    const tarvik::Date start = calendar.startOfDay(*movedStart);
    const auto startWeekday = calendar.weekday(start);
    if (!startWeekday)
        return {};
    // The second modulo keeps the offset within 0 to 6, since % can be negative in C++. Weekday 1
    // with first weekday 2 gives -1, which becomes 6 filler days.
    const int offset = ((*startWeekday - calendar.firstWeekday) % 7 + 7) % 7;
    const auto gridStart = calendar.addingDays(-offset, start);
    if (!gridStart)
        return {};

    std::vector<std::vector<TarvikUsageDay>> result;
    std::vector<TarvikUsageDay> week;
    tarvik::Date cursor = calendar.startOfDay(*gridStart);
    bool stoppedEarly = false;
    // Past the end the loop goes on only while a week is open. A range that ends on the last day
    // of a week therefore gets no extra row of fillers.
    while (cursor <= end || !week.empty()) {
        const bool inside = cursor >= start && cursor <= end;
        std::int64_t tokens = 0;
        if (inside) {
            const auto found = totals.find(cursor);
            tokens = found == totals.end() ? 0 : found->second;
        }
        week.push_back({cursor, cursor, tokens, inside ? usageLevel(tokens, peak) : 0, inside});
        // The exchange leaves an empty week behind, which the loop condition relies on to stop.
        if (week.size() == usageGridWeekLength)
            result.push_back(std::exchange(week, {}));
        const auto next = usageNextDay(cursor, calendar);
        if (!next) {
            stoppedEarly = true;
            break;
        }
        cursor = *next;
    }
    // A week is still open here only if the calendar could not give a next day. It is padded with
    // fillers so that every row keeps seven cells.
    if (stoppedEarly && !week.empty()) {
        while (week.size() < usageGridWeekLength) {
            week.push_back({cursor, cursor, 0, 0, false});
            cursor = usageNextDay(cursor, calendar).value_or(cursor);
        }
        result.push_back(std::move(week));
    }
    return result;
}
