#pragma once

#include "TarvikPlatform/Time.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// The Gregorian calendar in one time zone: the wall-clock fields of a time, a time from fields,
// one hour or one calendar day later, and the next time after a given one whose fields match.
// Weekdays are numbered 1 Sunday to 7 Saturday whatever the locale. Copies are independent; one
// calendar may be used from several threads.
class Calendar {
public:
    struct Components {
        std::int64_t year = 0;
        std::int64_t month = 1; // 1 to 12
        std::int64_t day = 1;
        std::int64_t hour = 0;
        std::int64_t minute = 0;
        std::int64_t second = 0;
        int weekday = 1; // read only: ignored when a time is made from components

        friend bool operator==(const Components&, const Components&) = default;
    };

    // What a searched time must show on the wall clock; a field left out matches any value.
    struct Matching {
        std::optional<int> weekday = std::nullopt;
        std::optional<int> day = std::nullopt;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    enum class Unit { hour, day };
    // When the wanted time of day falls in the hour skipped as clocks go forward: `strict` passes
    // the day over, `nextTime` takes the first time that exists after the gap.
    enum class MatchingPolicy { nextTime, strict };
    // When the wanted time of day comes twice as clocks go back: the earlier or the later one.
    enum class RepeatedTimePolicy { first, last };

    // This machine's time zone.
    static Calendar current();
    // An Olson time zone id such as "America/New_York"; nothing for an id the zone data lacks.
    static std::optional<Calendar> gregorian(std::string_view timeZone);

    Calendar(const Calendar& other);
    Calendar& operator=(const Calendar& other);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZone() const;
    // Nothing for a time the calendar cannot place (not finite, or beyond its range).
    std::optional<Components> components(Date date) const;
    // Fields out of range carry into the next larger one (minute 60 is the next hour's 0). A wall
    // time skipped by a clock change is read with the offset before the change.
    std::optional<Date> date(const Components& components) const;
    // One hour of elapsed time, or the same wall time on the next calendar day.
    std::optional<Date> adding(Unit unit, Date date) const;
    // The first time strictly after `after`, searching forward, whose wall clock shows `matching`.
    std::optional<Date> nextDate(Date after, const Matching& matching, MatchingPolicy matchingPolicy,
                                 RepeatedTimePolicy repeatedTimePolicy) const;

private:
    struct State;
    explicit Calendar(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace tarvik
