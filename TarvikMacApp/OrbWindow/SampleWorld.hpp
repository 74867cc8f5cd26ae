#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

class TarvikMacModel;

// The world screen on its universe pane over the sample universes, which nothing else on this
// computer makes: three versions of the opened folder's brain (or of the sample brain while no
// folder's brain has components) and a sample prediction check. Work asked for in a universe
// advances the sample in memory, so its card counts one more step.
struct TarvikSampleWorld {
    TarvikMacModel* model;
    std::function<void()> onBack = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
