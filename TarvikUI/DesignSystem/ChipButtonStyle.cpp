/*
 * Dims a button's label while it is pressed, animating on changes of the pressed state, and passes
 * label, state and feedback kind to the shared press wrapper.
 */
#include "TarvikUI/DesignSystem/ChipButtonStyle.hpp"

#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"

using namespace tarvik::views;

View TarvikChipButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    const bool pressed = configuration.isPressed;
    return TarvikPressFeedback(configuration.label.opacity(pressed ? 0.7 : 1).animation(TarvikMotion::snap, pressed),
                               pressed, feedback);
}
