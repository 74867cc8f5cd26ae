#pragma once

#include "TarvikViews/View.hpp"

#include <string>
#include <string_view>
#include <vector>

// The launch arguments the gallery's views read their switches from: the process's own in a
// window, a list of the test's choosing in a test host. Read at each evaluation, never cached.
struct TarvikGalleryArgumentsKey {
    using Value = std::vector<std::string>;
    static Value defaultValue() { return {}; }
};

// Whether one of `arguments` is exactly `flag` (no prefix, no case folding).
bool tarvikGalleryHas(const std::vector<std::string>& arguments, std::string_view flag);
