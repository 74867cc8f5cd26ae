#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/View.hpp"

namespace tarvik {

// The press look of list rows: the pressed background and the row's text colour.
struct TarvikRowButtonStyle {
    bool isDisabled = false;
    bool showsPressedBackground = false;
    TarvikFeedback feedback = TarvikFeedback::press;
    views::View makeBody(const views::ButtonConfiguration& configuration) const;
};

} // namespace tarvik
