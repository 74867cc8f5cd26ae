#pragma once

#include <chrono>
#include <cstdint>

namespace tarvik::backend {

// What one computer may take of this server.
struct ComputerBounds {
    int processes = 512;
    std::uint64_t memoryBytes = std::uint64_t{2} << 30;
    std::uint64_t tmpBytes = std::uint64_t{512} << 20;
    std::uint64_t homeBytes = std::uint64_t{1} << 30;
};

struct ComputerSettings {
    // A sandbox without a call for this long ends by itself.
    std::chrono::seconds idleLimit{30 * 60};
    // An exec's command is stopped after this; below the client's own wait of 60 seconds.
    std::chrono::milliseconds execTimeLimit{50'000};
    int perUser = 2;
    int perServer = 8;
    int screenWidth = 1280;
    int screenHeight = 800;
    ComputerBounds bounds;
};

} // namespace tarvik::backend
