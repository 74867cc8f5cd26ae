#pragma once

#include <chrono>
#include <stop_token>

namespace tarvik {

// Waits for `duration` on the calling worker thread. Returns true when the time has passed and
// false as soon as stop is requested (at once if it already was).
bool sleepFor(std::chrono::duration<double> duration, std::stop_token stop);

} // namespace tarvik
