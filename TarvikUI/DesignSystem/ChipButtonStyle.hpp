#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/View.hpp"

namespace tarvik {

// The press look of chips and round buttons: the label at 70 % opacity while pressed, with press
// feedback.
struct TarvikChipButtonStyle {
    TarvikFeedback feedback = TarvikFeedback::press;
    views::View makeBody(const views::ButtonConfiguration& configuration) const;
};

} // namespace tarvik
