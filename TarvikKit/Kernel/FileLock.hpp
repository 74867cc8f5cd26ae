#pragma once

#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>

// One agent's lock on a file path, granted by the kernel for a limited time.
struct TarvikFileLock {
    std::string path;
    tarvik::Uuid holder;
    tarvik::Date taken;
    tarvik::Date expires;

    friend bool operator==(const TarvikFileLock&, const TarvikFileLock&) = default;
};
