#pragma once

#include <chrono>
#include <compare>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

// A moment in time as seconds (with fraction) since 2001-01-01T00:00:00Z, the form every stored
// document uses for dates.
struct Date {
    double sinceReferenceDate = 0;

    static constexpr double unixOffset = 978307200.0; // 2001-01-01T00:00:00Z in Unix seconds

    static Date fromUnix(double unixSeconds) { return {unixSeconds - unixOffset}; }
    double unixSeconds() const { return sinceReferenceDate + unixOffset; }

    Date adding(double seconds) const { return {sinceReferenceDate + seconds}; }
    double secondsSince(Date earlier) const { return sinceReferenceDate - earlier.sinceReferenceDate; }

    friend auto operator<=>(const Date&, const Date&) = default;
};

// ISO 8601 in UTC: "2024-05-01T12:30:00Z", or with milliseconds "2024-05-01T12:30:00.250Z".
std::string iso8601(Date date, bool fractionalSeconds = false);
// Reads both forms above, and numeric offsets ("+02:00"); nullopt for anything else.
std::optional<Date> parseIso8601(std::string_view text);

// The wall clock, injectable so that tests control "now".
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
public:
    Date now() const override;
    static const SystemClock& shared();
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = {}) : m_now(start) {}
    Date now() const override;
    void set(Date date);
    void advance(double seconds);

private:
    mutable std::mutex m_mutex;
    Date m_now;
};

// A clock for intervals and deadlines that never jumps; injectable like the wall clock.
class MonotonicClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~MonotonicClock() = default;
    virtual TimePoint now() const = 0;
};

class SteadyClock final : public MonotonicClock {
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    static const SteadyClock& shared();
};

class ManualMonotonicClock final : public MonotonicClock {
public:
    TimePoint now() const override;
    void advance(std::chrono::nanoseconds by);

private:
    mutable std::mutex m_mutex;
    TimePoint m_now{};
};

} // namespace tarvik
