/*
 * Converts dates to and from ISO 8601 text and supplies the clocks that the rest of the program
 * reads. Formatting goes from a Date through whole milliseconds to calendar fields. Parsing runs a
 * cursor over the text with two small helpers, checks the fields and only then computes the
 * moment. The system clocks are shared instances without state, while the manual ones keep their
 * time behind a mutex, so one thread can move it while others read it.
 */
#include "TarvikPlatform/Time.hpp"

#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

using namespace std::chrono;

// Milliseconds since the Unix epoch, rounded through microseconds first so that a value such as
// .250 stored as .24999999 in a double still prints as 250.
std::int64_t unixMilliseconds(Date date)
{
    const auto micros = static_cast<std::int64_t>(std::llround(date.unixSeconds() * 1e6));
    // Integer division cuts toward zero, so a negative remainder needs one step down to get the
    // floor. One microsecond before 1970 gives -1 / 1000 = 0 with remainder -1, hence millisecond
    // -1, which prints as 23:59:59.999 of the day before.
    const auto millis = micros / 1000;
    return micros % 1000 < 0 ? millis - 1 : millis;
}

// Reads exactly `count` decimal digits at `at`. On failure neither `at` nor `out` changes; on
// success `at` stands just past the digits.
bool readDigits(std::string_view text, std::size_t& at, std::size_t count, int& out)
{
    if (at + count > text.size())
        return false;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    at += count;
    return true;
}

bool expect(std::string_view text, std::size_t& at, char c)
{
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::string iso8601(Date date, bool fractionalSeconds)
{
    const std::int64_t millis = unixMilliseconds(date);
    const auto point = sys_time<milliseconds>(milliseconds(millis));
    // Flooring, unlike a cast, also goes down for moments before 1970, so the time of day left
    // over is never negative.
    const auto day = floor<days>(point);
    const year_month_day ymd(day);
    const hh_mm_ss<milliseconds> time(point - day);

    char buffer[40];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                               static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                               static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                               static_cast<int>(time.seconds().count()));
    // Without the fraction the milliseconds are dropped, not rounded: 12:30:00.900 prints as
    // 12:30:00.
    if (fractionalSeconds)
        length += std::snprintf(buffer + length, sizeof buffer - static_cast<std::size_t>(length), ".%03d",
                                static_cast<int>(time.subseconds().count()));
    return std::string(buffer, static_cast<std::size_t>(length)) + "Z";
}

// Walks the text once from left to right; the short-circuiting conditions stop at the first
// mismatch. Field ranges are checked after the whole text has matched.
std::optional<Date> parseIso8601(std::string_view text)
{
    std::size_t at = 0;
    int yearValue = 0, monthValue = 0, dayValue = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, yearValue) || !expect(text, at, '-') || !readDigits(text, at, 2, monthValue) ||
        !expect(text, at, '-') || !readDigits(text, at, 2, dayValue) || !expect(text, at, 'T') ||
        !readDigits(text, at, 2, hour) || !expect(text, at, ':') || !readDigits(text, at, 2, minute) ||
        !expect(text, at, ':') || !readDigits(text, at, 2, second))
        return std::nullopt;

    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        double scale = 0.1;
        const std::size_t start = at;
        // Takes any number of digits, each worth a tenth of the one before: ".25" adds 2 * 0.1 and
        // then 5 * 0.01.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }

    int offsetSeconds = 0;
    if (at < text.size() && text[at] == 'Z') {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        int offsetHours = 0, offsetMinutes = 0;
        if (!readDigits(text, at, 2, offsetHours))
            return std::nullopt;
        // The colon is optional, so "+02:00" and "+0200" both give 7200 seconds.
        const bool colon = at < text.size() && text[at] == ':';
        if (colon)
            ++at;
        if (!readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    } else {
        // A time without a zone is refused, because it names no definite moment.
        return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;

    const year_month_day ymd{year(yearValue), month(static_cast<unsigned>(monthValue)),
                             day(static_cast<unsigned>(dayValue))};
    // The calendar check refuses days such as 2023-02-29. A seconds field of 60 is refused too, so
    // leap seconds do not parse.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // The offset says how far local time is ahead of UTC, so it is subtracted: 12:30 at +02:00
    // becomes 10:30 UTC.
    const auto wholeSeconds = sys_days(ymd).time_since_epoch() + hours(hour) + minutes(minute) + seconds(second) -
                              seconds(offsetSeconds);
    // Whole seconds are moved to the reference date before the fraction is added, so the fraction
    // keeps the precision of the smaller number.
    const auto unixWhole = duration_cast<seconds>(wholeSeconds).count();
    return Date{static_cast<double>(unixWhole - static_cast<std::int64_t>(Date::unixOffset)) + fraction};
}

Date SystemClock::now() const
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return Date::fromUnix(std::chrono::duration<double>(since).count());
}

const SystemClock& SystemClock::shared()
{
    static const SystemClock clock;
    return clock;
}

Date ManualClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void ManualClock::set(Date date)
{
    std::lock_guard lock(m_mutex);
    m_now = date;
}

// Reads and writes the time under one lock, so concurrent advances all count. A negative amount
// moves the clock back.
void ManualClock::advance(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_now = m_now.adding(seconds);
}

const SteadyClock& SteadyClock::shared()
{
    static const SteadyClock clock;
    return clock;
}

MonotonicClock::TimePoint ManualMonotonicClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void ManualMonotonicClock::advance(std::chrono::nanoseconds by)
{
    std::lock_guard lock(m_mutex);
    // The cast cuts toward zero when the steady clock ticks more coarsely than nanoseconds.
    m_now += std::chrono::duration_cast<TimePoint::duration>(by);
}

} // namespace tarvik
