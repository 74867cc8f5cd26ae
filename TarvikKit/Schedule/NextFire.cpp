/*
 * Finds the first moment after a reference at which a cadence fires, with one branch for each kind
 * of cadence. A one-off is a plain comparison and minutes are elapsed seconds. Hourly and daily
 * overwrite fields of the reference's own calendar date and move one unit on when the result is
 * not later, while weekly and monthly hand the search to the calendar. No state is kept between
 * calls.
 */
#include "TarvikKit/Schedule/NextFire.hpp"

#include "TarvikPlatform/Overloaded.hpp"

#include <algorithm>
#include <limits>

namespace {

// Limits in 64 bits before narrowing: cast first, a stored minute of 4294967297 would turn into 1
// instead of 59.
int clamped(std::int64_t value, int low, int high)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, low, high));
}

// The candidate of this hour or day, or the one a unit later when that is not after `reference`.
std::optional<tarvik::Date> thisOrNext(tarvik::Date reference, std::optional<tarvik::Date> candidate,
                                       tarvik::Calendar::Unit unit, const tarvik::Calendar& calendar)
{
    if (!candidate)
        return std::nullopt;
    // Strictly later, so a daily 09:00 asked at exactly 09:00 moves on a day and the same firing
    // is not given twice.
    if (*candidate > reference)
        return candidate;
    return calendar.adding(unit, *candidate);
}

} // namespace

std::optional<tarvik::Date> TarvikNextFire::after(tarvik::Date reference, const TarvikCadence& cadence,
                                                  const tarvik::Calendar& calendar)
{
    using Calendar = tarvik::Calendar;
    using Result = std::optional<tarvik::Date>;
    return std::visit(
        tarvik::Overloaded{
            [&](const TarvikCadence::Once& once) -> Result {
                return once.at > reference ? Result(once.at) : std::nullopt;
            },
            [&](const TarvikCadence::EveryMinutes& every) -> Result {
                // Elapsed time, not wall time. A count whose seconds do not fit 64 bits stops at
                // the largest that does, so no count overflows.
                constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
                // At least one minute, since a count of 0 or less would give a moment that is not
                // after the reference.
                const std::int64_t minutes = std::max<std::int64_t>(every.minutes, 1);
                const std::int64_t seconds = minutes > largest / 60 ? largest : minutes * 60;
                return reference.adding(static_cast<double>(seconds));
            },
            [&](const TarvikCadence::Hourly& hourly) -> Result {
                auto fields = calendar.components(reference);
                if (!fields)
                    return std::nullopt;
                // From 10:20, minute 45 gives 10:45; minute 15 gives 10:15, already past, so
                // thisOrNext moves it to 11:15.
                fields->minute = clamped(hourly.minute, 0, 59);
                fields->second = 0;
                return thisOrNext(reference, calendar.date(*fields), Calendar::Unit::hour, calendar);
            },
            [&](const TarvikCadence::Daily& daily) -> Result {
                auto fields = calendar.components(reference);
                if (!fields)
                    return std::nullopt;
                fields->hour = clamped(daily.hour, 0, 23);
                fields->minute = clamped(daily.minute, 0, 59);
                // Without this the reference's seconds would carry over: from 08:30:20, a daily
                // 09:00 would come out as 09:00:20.
                fields->second = 0;
                return thisOrNext(reference, calendar.date(*fields), Calendar::Unit::day, calendar);
            },
            [&](const TarvikCadence::Weekly& weekly) -> Result {
                return calendar.nextDate(reference,
                                         {.weekday = clamped(weekly.weekday, 1, 7),
                                          .hour = clamped(weekly.hour, 0, 23),
                                          .minute = clamped(weekly.minute, 0, 59)},
                                         Calendar::MatchingPolicy::nextTime, Calendar::RepeatedTimePolicy::first);
            },
            [&](const TarvikCadence::Monthly& monthly) -> Result {
                // The limit of 31 ignores the month, so day 31 is asked for as it stands; what a
                // shorter month makes of it is left to the calendar's strict policy.
                return calendar.nextDate(reference,
                                         {.day = clamped(monthly.day, 1, 31),
                                          .hour = clamped(monthly.hour, 0, 23),
                                          .minute = clamped(monthly.minute, 0, 59)},
                                         Calendar::MatchingPolicy::strict, Calendar::RepeatedTimePolicy::first);
            },
            [](const TarvikCadence::OnEvent&) -> Result { return std::nullopt; },
        },
        cadence.value);
}
