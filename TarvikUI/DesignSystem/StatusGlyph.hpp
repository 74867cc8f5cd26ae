#pragma once

#include "TarvikUI/DesignSystem/StatusState.hpp"
#include "TarvikViews/View.hpp"

#include <string>

// The drawn mark of a step's state: a tick, a turning arc on a faint ring, a hatched disc, a cross
// on a filled disc, or nothing (keeping its square).
struct TarvikStatusGlyph {
    TarvikStatusState state = TarvikStatusState::success;
    double size = 15;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// The status mark and a short text in a 36-point capsule. The label is shown as given.
struct TarvikStatusChip {
    TarvikStatusState state = TarvikStatusState::success;
    std::string label;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
