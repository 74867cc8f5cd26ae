#pragma once

#include "TarvikViews/View.hpp"

#include <cstddef>
#include <string>

// A text an agent is still writing, revealed a few characters every 14 ms and catching up with
// the new end when it grows; whole at once with reduced motion.
struct TarvikTypewriterText {
    std::string text;
    bool secondary = false;

    TarvikTypewriterText(std::string text, bool secondary) : text(std::move(text)), secondary(secondary) {}

    static constexpr double stepSeconds = 0.014;
    // How many characters one step reveals while `remaining` are still hidden.
    static std::size_t step(std::size_t remaining) { return remaining > 48 ? 12 : remaining > 16 ? 3 : 1; }

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
