#pragma once

#include <chrono>

namespace tarvik::backend {

struct ComputerSettings {
    // A sandbox without a call for this long ends by itself.
    std::chrono::seconds idleLimit{30 * 60};
    // An exec's command is stopped after this; below the client's own wait of 60 seconds.
    std::chrono::milliseconds execTimeLimit{50'000};
    int perUser = 2;
    int perServer = 8;
    int screenWidth = 1280;
    int screenHeight = 800;
};

} // namespace tarvik::backend
