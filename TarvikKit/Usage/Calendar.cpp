#include "TarvikKit/Usage/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// About 270,000 years either side of 1970: well inside what ICU can place, and far beyond any
// usage date.
constexpr double calendarLimitMilliseconds = 8.64e15;

bool placeable(double milliseconds)
{
    return std::isfinite(milliseconds) && std::abs(milliseconds) <= calendarLimitMilliseconds;
}

// An ICU calendar of `calendar`'s zone set to `date`; none when ICU refuses either.
std::unique_ptr<icu::GregorianCalendar> calendarAt(const TarvikCalendar& calendar, tarvik::Date date)
{
    const double milliseconds = std::floor(date.unixSeconds() * 1000.0);
    if (!placeable(milliseconds))
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    auto gregorian = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone)), status);
    if (U_FAILURE(status))
        return nullptr;
    gregorian->setTime(milliseconds, status);
    if (U_FAILURE(status))
        return nullptr;
    return gregorian;
}

std::optional<tarvik::Date> calendarTime(icu::Calendar& calendar)
{
    UErrorCode status = U_ZERO_ERROR;
    const double milliseconds = calendar.getTime(status);
    if (U_FAILURE(status) || !placeable(milliseconds))
        return std::nullopt;
    return tarvik::Date::fromUnix(milliseconds / 1000.0);
}

} // namespace

TarvikCalendar TarvikCalendar::current()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    TarvikCalendar calendar;
    id.toUTF8String(calendar.timeZone);
    UErrorCode status = U_ZERO_ERROR;
    const icu::GregorianCalendar local(icu::Locale::getDefault(), status);
    if (U_SUCCESS(status))
        calendar.firstWeekday = local.getFirstDayOfWeek(status);
    return calendar;
}

tarvik::Date TarvikCalendar::startOfDay(tarvik::Date date) const
{
    const auto calendar = calendarAt(*this, date);
    if (!calendar)
        return date;
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    return calendarTime(*calendar).value_or(date);
}

std::optional<int> TarvikCalendar::weekday(tarvik::Date date) const
{
    const auto calendar = calendarAt(*this, date);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int day = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return day;
}

std::optional<tarvik::Date> TarvikCalendar::addingDays(std::int64_t days, tarvik::Date date) const
{
    if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto calendar = calendarAt(*this, date);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->add(UCAL_DATE, static_cast<std::int32_t>(days), status);
    if (U_FAILURE(status))
        return std::nullopt;
    return calendarTime(*calendar);
}
