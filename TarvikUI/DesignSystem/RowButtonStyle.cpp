/*
 * Gives list rows their pressed and disabled look. makeBody() receives no view context, so it
 * packs the label, the press state and the style into a small view whose own body can look up
 * theme colours.
 */
#include "TarvikUI/DesignSystem/RowButtonStyle.hpp"

#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Motion.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"

using namespace tarvik::views;

namespace {

struct RowStyled {
    View label;
    bool pressed;
    TarvikRowButtonStyle style;

    View body(ViewContext& ctx) const
    {
        using C = TarvikTokens::Colors;
        // A disabled row never counts as pressed.
        const bool down = pressed && !style.isDisabled;
        const Color background = down || style.showsPressedBackground ? themed(ctx, C::fillPressed()) : Color::clear;
        const Color foreground = themed(ctx, style.isDisabled ? C::textTertiary() : C::textPrimary());
        // The filtered press state, not the raw one, goes to both the animation and the feedback
        // wrapper, so pressing a disabled row triggers neither.
        return TarvikPressFeedback(
            label.foregroundStyle(foreground).background(View(background)).animation(TarvikMotion::snap, down), down,
            style.feedback);
    }
};

} // namespace

View TarvikRowButtonStyle::makeBody(const ButtonConfiguration& configuration) const
{
    return RowStyled{configuration.label, configuration.isPressed, *this};
}
