#pragma once

#include "TarvikViews/View.hpp"

// The phone chrome put together over sample data, each state chosen by a launch switch.
struct ChromeDemoView {
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
    friend bool operator==(const ChromeDemoView&, const ChromeDemoView&) = default;
};
