#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/View.hpp"

// The press look of chips and round buttons: the label at 70 % opacity while pressed, with press
// feedback.
struct TarvikChipButtonStyle {
    TarvikFeedback feedback = TarvikFeedback::press;
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;
};
