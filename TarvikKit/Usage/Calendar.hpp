#pragma once

#include "TarvikPlatform/Time.hpp"

#include <string>

// The calendar that cuts time into days for the usage views: the Gregorian calendar in one time
// zone.
struct TarvikCalendar {
    // An Olson time zone id such as "Europe/Berlin"; "UTC" by default.
    std::string timeZone = "UTC";

    // The calendar of this machine's time zone.
    static TarvikCalendar current();

    // The first moment of the day that holds `date`.
    tarvik::Date startOfDay(tarvik::Date date) const;
};
