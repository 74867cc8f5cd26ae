#include "TarvikPlatform/SerialQueue.hpp"

#include <algorithm>

namespace tarvik {

namespace {

// How often due timers are looked for while one is set: a test's manual clock moves without
// waking anyone.
constexpr std::chrono::milliseconds timerPoll{20};

} // namespace

SerialQueue::SerialQueue(const MonotonicClock& clock)
    : m_queue(clock), m_thread([this, &clock](std::stop_token stop) {
          while (!stop.stop_requested()) {
              m_queue.runDueTimers();
              std::chrono::milliseconds wait{500};
              if (const auto deadline = m_queue.nextTimerDeadline()) {
                  const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - clock.now());
                  wait = std::clamp(remaining, std::chrono::milliseconds(0), timerPoll);
              }
              m_queue.waitAndDrain(wait);
          }
      })
{}

SerialQueue::~SerialQueue()
{
    m_thread.request_stop();
    m_queue.post([] {});
    m_thread.join();
}

} // namespace tarvik
