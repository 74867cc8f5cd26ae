#pragma once

#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The calendar that cuts time into days and weeks for the usage views: the Gregorian calendar in
// one time zone, with the weekday its weeks begin on.
struct TarvikCalendar {
    // An Olson time zone id such as "Europe/Berlin"; "UTC" by default.
    std::string timeZone = "UTC";
    // The weekday weeks begin on: 1 is Sunday, 2 Monday, … 7 Saturday.
    int firstWeekday = 1;

    // The calendar of this machine: its time zone, and the first weekday of its locale.
    static TarvikCalendar current();

    // The first moment of the day that holds `date`.
    tarvik::Date startOfDay(tarvik::Date date) const;
    // The weekday of `date`, 1 (Sunday) to 7 (Saturday); none when the calendar cannot place it.
    std::optional<int> weekday(tarvik::Date date) const;
    // `date` moved by whole calendar days, so a day across a daylight-saving change keeps its time
    // of day; none when the calendar cannot compute it.
    std::optional<tarvik::Date> addingDays(std::int64_t days, tarvik::Date date) const;

    friend bool operator==(const TarvikCalendar&, const TarvikCalendar&) = default;
};
