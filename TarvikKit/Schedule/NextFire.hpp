#pragma once

#include "TarvikKit/Schedule/Cadence.hpp"
#include "TarvikPlatform/Calendar.hpp"

#include <optional>

// When a cadence fires next.
namespace TarvikNextFire {

// The first firing strictly later than `reference`, counted in the calendar's time zone, or
// nothing when the cadence never fires again by the clock. Numbers out of range are brought into
// range first (minute 75 is minute 59); the cadence itself is not changed.
std::optional<tarvik::Date> after(tarvik::Date reference, const TarvikCadence& cadence,
                                  const tarvik::Calendar& calendar);

} // namespace TarvikNextFire
