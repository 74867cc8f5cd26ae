#pragma once

#include "TarvikPlatform/Uuid.hpp"

#include <cstdio>

namespace tarvik::testing {

// A fixed id whose last digits are `n`, so fixtures can spell it.
inline Uuid uuid(unsigned n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", n);
    return *Uuid::parse(text);
}

} // namespace tarvik::testing
