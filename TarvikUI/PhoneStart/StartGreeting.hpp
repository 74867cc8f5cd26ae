#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvik {
class Calendar;
}

// The one-line greeting of the phone start screen: half of the time a line for the part of the day,
// otherwise one of ten general lines. Keys for predictable use, texts for the screen.
struct TarvikStartGreeting {
#define TARVIK_ENUMERATE_GREETING_PERIOD(X) X(morning) X(day) X(evening) X(night)
    enum class Period { TARVIK_ENUMERATE_GREETING_PERIOD(TARVIK_ENUM_CASE) };

    // Given a count n, a whole number from 0 to n - 1.
    using Random = std::function<std::size_t(std::size_t)>;

    static std::vector<Period> allPeriods();
    // The period of an hour of the day (0 to 23).
    static Period period(int hour);
    // The period of the date's hour in `calendar`.
    static Period period(tarvik::Date at, const tarvik::Calendar& calendar);
    // The period's two keys, the first one first.
    static std::vector<std::string> timedKeys(Period period);
    // "start.greet.general.1" to "start.greet.general.10".
    static std::vector<std::string> generalKeys();
    // One key for the date in the person's time zone: `random(2)` chooses the period's keys on 0,
    // the general ones otherwise, and a second draw the key among them.
    static std::string pickKey(tarvik::Date at, const Random& random);
    // The text of a key picked with the system's uniform random source.
    static std::string line(tarvik::Date at);
};

TARVIK_ENUM_NAMES(TarvikStartGreeting::Period, TARVIK_ENUMERATE_GREETING_PERIOD)
