#pragma once

#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/MainQueue.hpp"

namespace tarvik::testing {

// Waits for every write queued on the background saver, then runs what the writes handed back to
// the application's main queue (failures, copies kept aside).
inline void settleWrites()
{
    BackgroundSaver::shared().flush();
    MainQueue::shared().drain();
}

} // namespace tarvik::testing
