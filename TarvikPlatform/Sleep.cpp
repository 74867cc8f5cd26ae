#include "TarvikPlatform/Sleep.hpp"

#include <condition_variable>
#include <mutex>

namespace tarvik {

bool sleepFor(std::chrono::duration<double> duration, std::stop_token stop)
{
    std::mutex mutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(mutex);
    // Nothing notifies but a stop request, so the predicate only ever turns true through it.
    wakeUp.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

} // namespace tarvik
