#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/View.hpp"

// The press look of list rows: the pressed background and the row's text colour.
struct TarvikRowButtonStyle {
    bool isDisabled = false;
    bool showsPressedBackground = false;
    TarvikFeedback feedback = TarvikFeedback::press;
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;
};
