#pragma once

#include "TarvikViews/View.hpp"

#include <string>

// The waiting label of a reply that has no text yet: the word in a faint ink with a bright band
// sweeping through its letters from the leading to the trailing side, once every 1.6 seconds.
struct TarvikOrbThinking {
    std::string label;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
