#pragma once

#include "TarvikPlatform/Time.hpp"

#include <string>

namespace TarvikLivingModel {

// That a part of an app was used for real: which part, by whom, and when.
struct Exercise {
    std::string target;
    std::string by;
    tarvik::Date at;

    friend bool operator==(const Exercise&, const Exercise&) = default;
};

} // namespace TarvikLivingModel
