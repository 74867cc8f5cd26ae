#include "TarvikKit/Usage/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

TarvikCalendar TarvikCalendar::current()
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    TarvikCalendar calendar;
    id.toUTF8String(calendar.timeZone);
    return calendar;
}

tarvik::Date TarvikCalendar::startOfDay(tarvik::Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)), status);
    if (U_FAILURE(status))
        return date;
    const double milliseconds = std::floor(date.unixSeconds() * 1000.0);
    calendar.setTime(milliseconds, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    const double start = calendar.getTime(status);
    if (U_FAILURE(status))
        return date;
    return tarvik::Date::fromUnix(start / 1000.0);
}
