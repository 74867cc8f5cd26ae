#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// Whether a name that outside input made (an agent id, a model-written title) can become part of a
// file or resource name without leaving its folder: not empty, valid UTF-8, and free of "/", "\",
// ".." and control characters.
bool isSafeNameComponent(std::string_view name);

// The name made safe so, keeping as much of it as it can: every separator and control character
// becomes "-", every run of dots one dot, and ill-formed UTF-8 the replacement character. Only an
// empty name stays unsafe.
std::string safeNameComponent(std::string_view name);

} // namespace tarvik
