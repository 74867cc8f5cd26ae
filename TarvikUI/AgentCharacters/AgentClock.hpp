#pragma once

#include "TarvikPlatform/Time.hpp"

#include <cstddef>
#include <functional>
#include <optional>

// How long an agent has worked, summed over the spans in which it worked. Every moment is handed
// in by the caller; the clock never reads the time itself.
class TarvikAgentClock {
public:
    TarvikAgentClock(bool running, tarvik::Date at);

    bool isRunning() const { return m_startedAt.has_value(); }
    // The reading at `at`: never below what finished spans summed, so never negative.
    double time(tarvik::Date at) const;
    // Starts or stops the clock at `at`; asking for the state it is in changes nothing.
    void setRunning(bool running, tarvik::Date at);

    double accumulated = 0;

    friend bool operator==(const TarvikAgentClock&, const TarvikAgentClock&) = default;

private:
    std::optional<tarvik::Date> m_startedAt;
    friend struct std::hash<TarvikAgentClock>;
};

template <>
struct std::hash<TarvikAgentClock> {
    std::size_t operator()(const TarvikAgentClock& clock) const noexcept;
};
