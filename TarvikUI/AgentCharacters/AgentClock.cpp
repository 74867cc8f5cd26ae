/*
 * Adds up worked seconds by keeping finished spans in one total and measuring the open span only
 * when a reading is asked for; an empty start means stopped.
 */
#include "TarvikUI/AgentCharacters/AgentClock.hpp"

#include "TarvikKit/HashCombine.hpp"

TarvikAgentClock::TarvikAgentClock(bool running, tarvik::Date at)
{
    if (running)
        m_startedAt = at;
}

double TarvikAgentClock::time(tarvik::Date at) const
{
    if (!m_startedAt)
        return accumulated;
    const double span = at.secondsSince(*m_startedAt);
    // A moment before the start, or one that is not a number, adds nothing.
    return accumulated + (span > 0 ? span : 0);
}

void TarvikAgentClock::setRunning(bool running, tarvik::Date at)
{
    if (running == isRunning())
        return;
    if (running) {
        m_startedAt = at;
        return;
    }
    // The open span must be read before the start is cleared: 10 seconds summed plus 5 open
    // becomes 15.
    accumulated = time(at);
    m_startedAt.reset();
}

std::size_t std::hash<TarvikAgentClock>::operator()(const TarvikAgentClock& clock) const noexcept
{
    // Adding 0.0 turns −0 into 0, so clocks that compare equal hash alike.
    return tarvik::HashFeed().add(clock.accumulated + 0.0).add(clock.m_startedAt).value();
}
