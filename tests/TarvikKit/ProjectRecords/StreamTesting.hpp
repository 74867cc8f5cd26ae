#pragma once

#include "TarvikKit/ProjectRecords/Stream.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace tarvik::testing::stream_testing {

// What a stream delivers to a queue the test pumps itself, as a consumer's worker would.
template <class T>
struct Collected {
    MainQueue queue;
    std::vector<T> values;
    bool finished = false;

    void listen(tarvik::Stream<T>& stream)
    {
        stream.forEach(
            queue.poster(), [this](T value) { values.push_back(std::move(value)); }, [this] { finished = true; });
    }

    // Pumps the queue until `done` holds; false when it still does not after a long while.
    bool until(const std::function<bool()>& done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            queue.waitAndDrain(std::chrono::milliseconds(5));
        }
        return true;
    }

    bool untilCount(std::size_t count)
    {
        return until([&] { return values.size() >= count; });
    }

    // Moves `clock` on by `step` at a time until `done` holds: a producer arms its next wait only
    // after it delivers, so one step taken at once could come before that wait and never reach it.
    bool stepUntil(ManualMonotonicClock& clock, std::chrono::nanoseconds step, const std::function<bool()>& done)
    {
        return until([&] {
            if (done())
                return true;
            clock.advance(step);
            queue.waitAndDrain(std::chrono::milliseconds(20));
            return false;
        });
    }
};

} // namespace tarvik::testing::stream_testing
