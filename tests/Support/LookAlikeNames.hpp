#pragma once

#include <array>
#include <string_view>

namespace tarvik::testing {

// Two published web names, and look-alikes of them or of a path that someone may try to publish
// beside them, each with a page of its own: what neither the application's name check nor the
// backend may take.
inline constexpr std::array<std::string_view, 2> takenWebNames{"my-app", "caf\u00E9"};
inline constexpr std::array<std::string_view, 14> lookAlikeWebNames{
    "my\u200Bapp",      // a zero-width space
    "\uFEFFmy-app",     // a byte-order mark
    "my-\u00ADapp",     // a soft hyphen
    "\u202Emy-app",     // a right-to-left override
    "my-app\u2028",     // a line separator
    "my-app\U000E0041", // a tag character
    " my-app ",         // surrounding spaces
    "My-App",           // another case
    "cafe\u0301",       // the decomposed form of a taken name
    ".",
    "..",
    "a/b",
    "../my-app",
    "my-app\u200D", // a zero-width joiner
};

} // namespace tarvik::testing
