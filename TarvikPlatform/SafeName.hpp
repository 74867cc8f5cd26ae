#pragma once

#include <string_view>

namespace tarvik {

// Whether a name that outside input made (an agent id, a model-written title) can become part of a
// file or resource name without leaving its folder: not empty, valid UTF-8, and free of "/", "\",
// ".." and control characters.
bool isSafeNameComponent(std::string_view name);

} // namespace tarvik
