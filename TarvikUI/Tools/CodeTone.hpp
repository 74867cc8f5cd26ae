#pragma once

#include "TarvikViews/Text.hpp"

#include <cstdint>
#include <string>

// How a piece of coloured source stands out. Code is told apart by weight and the three text
// colours rather than by hue, the same way wherever code is shown.
enum class TarvikCodeTone : std::uint8_t {
    strong, // semibold, primary text colour
    plain,  // primary text colour
    quiet,  // secondary text colour
    faint,  // tertiary text colour
};

// A run of `text` in `tone`, in the colours of the scheme the view inherits. The run sets weight
// and colour only: the view that shows it sets the base font.
tarvik::views::TextRun tarvikCodeRun(std::string text, TarvikCodeTone tone, const tarvik::views::ViewContext& context);
