#pragma once

#include "TarvikKit/Link/LinkFrame.hpp"
#include "TarvikKit/Link/LinkState.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <vector>

// Link states and frames in test failures, as their case and text.
inline void PrintTo(const TarvikLinkState& state, std::ostream* out)
{
    static constexpr const char* kinds[] = {"idle", "waiting", "connecting", "connected", "failed"};
    *out << kinds[static_cast<int>(state.kind())] << "(" << state.text() << ")";
}
inline void PrintTo(const TarvikLinkFrame& frame, std::ostream* out)
{
    *out << frame.json().substr(0, 200);
}

namespace tarvik::testing {

// What one end of a device link reported, from whichever thread it reported on, and a bounded
// wait for what a test expects next.
class LinkEvents {
public:
    std::function<void(TarvikLinkState)> onState()
    {
        return [this](TarvikLinkState state) { add(m_states, std::move(state)); };
    }
    std::function<void(TarvikLinkFrame)> onFrame()
    {
        return [this](TarvikLinkFrame frame) { add(m_frames, std::move(frame)); };
    }

    // Waits, a few seconds at most, until `count` states have been reported; then all of them.
    std::vector<TarvikLinkState> states(std::size_t count, std::chrono::milliseconds within = limit)
    {
        return waitFor(m_states, count, within);
    }
    std::vector<TarvikLinkFrame> frames(std::size_t count, std::chrono::milliseconds within = limit)
    {
        return waitFor(m_frames, count, within);
    }
    // Until a state equal to `wanted` is reported; false when none comes.
    bool waitForState(const TarvikLinkState& wanted, std::chrono::milliseconds within = limit)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(
            lock, within, [&] { return std::find(m_states.begin(), m_states.end(), wanted) != m_states.end(); });
    }
    // Without waiting.
    std::vector<TarvikLinkState> statesSoFar()
    {
        std::lock_guard lock(m_mutex);
        return m_states;
    }

private:
    static constexpr std::chrono::seconds limit{10};

    template <class T>
    void add(std::vector<T>& list, T value)
    {
        {
            std::lock_guard lock(m_mutex);
            list.push_back(std::move(value));
        }
        m_changed.notify_all();
    }
    template <class T>
    std::vector<T> waitFor(std::vector<T>& list, std::size_t count, std::chrono::milliseconds within)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, within, [&] { return list.size() >= count; });
        return list;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<TarvikLinkState> m_states;
    std::vector<TarvikLinkFrame> m_frames;
};

} // namespace tarvik::testing
