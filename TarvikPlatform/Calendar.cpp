/*
 * Wraps an ICU Gregorian calendar to turn times into wall-clock fields and back, step by an hour
 * or a day, and search for the next matching time. The members work on one mutable ICU object per
 * Calendar under its mutex: they load it with setTime() or setWallTime(), then read it with
 * field() or timeOf(). The handling of skipped and repeated wall times stays set on that object
 * between calls, so each member that depends on it sets it first. ICU failures come back as empty
 * results.
 */
#include "TarvikPlatform/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace tarvik {

// ICU's calendar keeps the fields it last worked out, so every use changes it; the lock makes the
// wrapper safe to share.
struct Calendar::State {
    std::unique_ptr<icu::Calendar> icu;
    std::mutex mutex;
};

namespace {

// How far a search looks before it gives up: far enough for any day of the month to come round
// (with a weekday too) and for a wall time skipped by a clock change to come again.
constexpr int searchMonths = 12 * 28 + 12;
constexpr int searchWeeks = 8;
constexpr int searchDays = 8;
// ICU's own range of times, about ±5.8 million years, which it would otherwise clamp to silently.
constexpr double rangeMilliseconds = 1.8e17;

std::unique_ptr<icu::Calendar> gregorianIn(icu::TimeZone* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale::getRoot(), status);
    if (U_FAILURE(status))
        return nullptr;
    // Lenient mode carries out-of-range fields over; date() and the month and day steps in
    // nextDate() depend on it.
    calendar->setLenient(true);
    return calendar;
}

bool setTime(icu::Calendar& calendar, Date date)
{
    const double milliseconds = date.unixSeconds() * 1000.0;
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > rangeMilliseconds)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(milliseconds, status);
    return U_SUCCESS(status);
}

std::optional<Date> timeOf(icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const UDate milliseconds = calendar.getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::fromUnix(milliseconds / 1000.0);
}

std::optional<std::int64_t> field(icu::Calendar& calendar, UCalendarDateFields which)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t value = calendar.get(which, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return value;
}

// ICU takes 32-bit fields; a value beyond them cannot name a time it can reach anyway.
bool fits(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

void setWallTime(icu::Calendar& calendar, std::int64_t year, std::int64_t month, std::int64_t day, std::int64_t hour,
                 std::int64_t minute, std::int64_t second)
{
    // Clearing drops fields left from the last use, such as the milliseconds or weekday, which
    // would otherwise mix with the new ones.
    calendar.clear();
    // The extended year counts on through 0 and below without an era.
    calendar.set(UCAL_EXTENDED_YEAR, static_cast<std::int32_t>(year));
    calendar.set(UCAL_MONTH, static_cast<std::int32_t>(month - 1));
    calendar.set(UCAL_DATE, static_cast<std::int32_t>(day));
    calendar.set(UCAL_HOUR_OF_DAY, static_cast<std::int32_t>(hour));
    calendar.set(UCAL_MINUTE, static_cast<std::int32_t>(minute));
    calendar.set(UCAL_SECOND, static_cast<std::int32_t>(second));
}

} // namespace

Calendar::Calendar(std::unique_ptr<State> state) : m_state(std::move(state))
{}

Calendar Calendar::current()
{
    auto state = std::make_unique<State>();
    state->icu = gregorianIn(icu::TimeZone::createDefault());
    return Calendar(std::move(state));
}

std::optional<Calendar> Calendar::gregorian(std::string_view timeZone)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(), static_cast<std::int32_t>(timeZone.size())))));
    // ICU answers an id it does not know with its "unknown" zone, not with null, so both are
    // tested.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    auto state = std::make_unique<State>();
    state->icu = gregorianIn(zone.release());
    if (!state->icu)
        return std::nullopt;
    return Calendar(std::move(state));
}

Calendar::Calendar(const Calendar& other) : m_state(std::make_unique<State>())
{
    // Cloning reads fields that another thread's call could be changing. The copy gets a mutex of
    // its own.
    std::lock_guard lock(other.m_state->mutex);
    m_state->icu.reset(other.m_state->icu ? other.m_state->icu->clone() : nullptr);
}

Calendar& Calendar::operator=(const Calendar& other)
{
    // The move replaces the whole State, mutex included, so no other thread may be using this
    // calendar during an assignment.
    if (this != &other)
        *this = Calendar(other);
    return *this;
}

// A moved-from calendar has no State left and can only be assigned to or destroyed, since the
// other members go through that pointer.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::string Calendar::timeZone() const
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->icu)
        return {};
    icu::UnicodeString id;
    m_state->icu->getTimeZone().getID(id);
    std::string text;
    id.toUTF8String(text);
    return text;
}

std::optional<Calendar::Components> Calendar::components(Date date) const
{
    std::lock_guard lock(m_state->mutex);
    icu::Calendar* calendar = m_state->icu.get();
    if (!calendar || !setTime(*calendar, date))
        return std::nullopt;
    const auto year = field(*calendar, UCAL_EXTENDED_YEAR);
    const auto month = field(*calendar, UCAL_MONTH);
    const auto day = field(*calendar, UCAL_DATE);
    const auto hour = field(*calendar, UCAL_HOUR_OF_DAY);
    const auto minute = field(*calendar, UCAL_MINUTE);
    const auto second = field(*calendar, UCAL_SECOND);
    const auto weekday = field(*calendar, UCAL_DAY_OF_WEEK);
    if (!year || !month || !day || !hour || !minute || !second || !weekday)
        return std::nullopt;
    return Components{*year, *month + 1, *day, *hour, *minute, *second, static_cast<int>(*weekday)};
}

std::optional<Date> Calendar::date(const Components& components) const
{
    // Tested before setWallTime() narrows the values, since a cast would silently wrap them to
    // another time.
    for (const std::int64_t value :
         {components.year, components.month, components.day, components.hour, components.minute, components.second})
        if (!fits(value))
            return std::nullopt;
    std::lock_guard lock(m_state->mutex);
    icu::Calendar* calendar = m_state->icu.get();
    if (!calendar)
        return std::nullopt;
    // Set anew because nextDate() leaves its own choice behind. With New York's clocks going from
    // 02:00 to 03:00, 02:30 is read as 03:30; a time that comes twice gives the later one.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
    setWallTime(*calendar, components.year, components.month, components.day, components.hour, components.minute,
                components.second);
    return timeOf(*calendar);
}

std::optional<Date> Calendar::adding(Unit unit, Date date) const
{
    std::lock_guard lock(m_state->mutex);
    icu::Calendar* calendar = m_state->icu.get();
    if (!calendar || !setTime(*calendar, date))
        return std::nullopt;
    // A day later keeps the wall time; an hour later is an hour of elapsed time.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_LAST);
    UErrorCode status = U_ZERO_ERROR;
    // When clocks go forward an hour in between, noon plus a day is the next noon, 23 hours on,
    // whereas 24 single hours would reach 13:00.
    calendar->add(unit == Unit::hour ? UCAL_HOUR_OF_DAY : UCAL_DATE, 1, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return timeOf(*calendar);
}

std::optional<Date> Calendar::nextDate(Date after, const Matching& matching, MatchingPolicy matchingPolicy,
                                       RepeatedTimePolicy repeatedTimePolicy) const
{
    // Done before locking because components() takes the same mutex, which a thread cannot lock
    // twice. A result also proves that the ICU calendar is there for the dereference below.
    const auto start = components(after);
    if (!start)
        return std::nullopt;
    std::lock_guard lock(m_state->mutex);
    icu::Calendar& calendar = *m_state->icu;
    // A skipped 02:30 becomes 03:00, the first time after the gap, and shows below as an hour that
    // differs from the one asked for.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(repeatedTimePolicy == RepeatedTimePolicy::first ? UCAL_WALLTIME_FIRST
                                                                                       : UCAL_WALLTIME_LAST);

    // The candidate days: each month's wanted day, each wanted weekday, or every day, from the
    // day `after` falls on. ICU carries a day past the month's end into the next month, which is
    // how a month without the wanted day shows.
    int limit = searchDays;
    if (matching.day)
        limit = searchMonths;
    else if (matching.weekday)
        limit = searchWeeks;
    std::int64_t firstDay = start->day;
    // Days ahead to the wanted weekday, 0 to 6: from Friday (6) to Monday (2), -4 becomes 3. The
    // same weekday gives 0, so the starting day is tried too.
    if (!matching.day && matching.weekday)
        firstDay += ((*matching.weekday - start->weekday) % 7 + 7) % 7;
    // Candidates come in rising order, so the first that passes the tests is the nearest. Running
    // out gives nothing, as with day 32, which no month can show.
    for (int step = 0; step < limit; ++step) {
        std::int64_t month = start->month;
        std::int64_t day = firstDay;
        if (matching.day) {
            // Month numbers above 12 carry into the next year: from November, step 3 asks for
            // month 14, which is February.
            month += step;
            day = *matching.day;
        } else {
            day += matching.weekday ? 7 * step : step;
        }
        setWallTime(calendar, start->year, month, day, matching.hour, matching.minute, matching.second);
        const auto candidate = timeOf(calendar);
        if (!candidate)
            return std::nullopt;
        // Read back after ICU has placed the time, so that carrying and clock changes show: day 31
        // asked of April comes back as 1 May and is passed over.
        const auto shownDay = field(calendar, UCAL_DATE);
        const auto shownWeekday = field(calendar, UCAL_DAY_OF_WEEK);
        const auto shownHour = field(calendar, UCAL_HOUR_OF_DAY);
        const auto shownMinute = field(calendar, UCAL_MINUTE);
        const auto shownSecond = field(calendar, UCAL_SECOND);
        if (!shownDay || !shownWeekday || !shownHour || !shownMinute || !shownSecond)
            return std::nullopt;
        if ((matching.day && *shownDay != *matching.day) || (matching.weekday && *shownWeekday != *matching.weekday))
            continue;
        const bool exact = *shownHour == matching.hour && *shownMinute == matching.minute &&
                           *shownSecond == matching.second;
        if (!exact && matchingPolicy == MatchingPolicy::strict)
            continue;
        // Step 0 can fall at or before the start: after 10:00, a daily 09:00 is passed over today
        // and found tomorrow.
        if (*candidate > after)
            return candidate;
    }
    return std::nullopt;
}

} // namespace tarvik
