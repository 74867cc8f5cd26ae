#pragma once

#include "TarvikPlatform/Time.hpp"

#include <string>
#include <string_view>

namespace tarvik {

// A date of the usage views in the interface's locale and the given time zone, from a skeleton of
// the fields to show ("dMMM": day number and short month name). Formats are made once per
// skeleton, locale and zone, since a map names a few hundred days at every redraw.
std::string usageDateText(Date date, std::string_view skeleton, const std::string& timeZone);

} // namespace tarvik
