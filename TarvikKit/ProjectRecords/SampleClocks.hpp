#pragma once

#include "TarvikPlatform/Time.hpp"

namespace tarvik {

// The clocks a sample repository reads: the wall clock for the dates of its records, the
// monotonic one for its waits and polls. Both must outlive the repository, so neither may be a
// temporary.
class SampleClocks {
public:
    SampleClocks(const tarvik::Clock& wall, const tarvik::MonotonicClock& monotonic)
        : m_wall(&wall), m_monotonic(&monotonic)
    {}
    SampleClocks(const tarvik::Clock&&, const tarvik::MonotonicClock&) = delete;
    SampleClocks(const tarvik::Clock&, const tarvik::MonotonicClock&&) = delete;
    SampleClocks(const tarvik::Clock&&, const tarvik::MonotonicClock&&) = delete;

    static SampleClocks system() { return {tarvik::SystemClock::shared(), tarvik::SteadyClock::shared()}; }

    const tarvik::Clock& wall() const { return *m_wall; }
    const tarvik::MonotonicClock& monotonic() const { return *m_monotonic; }

private:
    const tarvik::Clock* m_wall;
    const tarvik::MonotonicClock* m_monotonic;
};

} // namespace tarvik
