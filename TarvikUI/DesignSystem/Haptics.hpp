#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/View.hpp"

#include <memory>

// Turns the press feedback of the design system's button styles off when false.
struct TarvikHapticsEnabledKey {
    using Value = bool;
    static Value defaultValue() { return true; }
};

// Plays `feedback` each time `isPressed` turns true while haptics are enabled.
tarvik::views::View TarvikPressFeedback(tarvik::views::View content, bool isPressed, TarvikFeedback feedback);

// Plays `feedback` whenever `trigger` changes to an unequal value, whatever the haptics switch says.
template <std::equality_comparable T>
tarvik::views::View tarvikFeedback(tarvik::views::View content, TarvikFeedback feedback, const T& trigger)
{
    return content.onChange(trigger, std::function<void(const T&, const T&)>(
                                         [feedback](const T&, const T&) { tarvik::HapticSink::play(feedback); }));
}

// A button style that draws the label unchanged, takes presses anywhere in its rectangle and
// plays its feedback at press-down.
struct TarvikPlainButtonStyle {
    explicit TarvikPlainButtonStyle(TarvikFeedback feedback) : feedback(feedback) {}
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;

    TarvikFeedback feedback;
};
