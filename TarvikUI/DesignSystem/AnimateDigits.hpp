#pragma once

#include "TarvikUI/DesignSystem/DigitRoll.hpp"
#include "TarvikViews/View.hpp"

#include <string>

// A short text, typically a number or a time, whose changed digits roll into place. Values that
// arrive faster than the animation are queued and shown in turn, each for at least
// `animationDelay` seconds.
struct TarvikAnimateDigits {
    using Direction = TarvikDigitRoll::Direction;

    std::string value;
    double gap = 0;
    Direction direction = Direction::dynamic;
    double enterY = 28;
    double enterBlur = 8;
    double enterScale = 0.7;
    double animationDelay = 0.08;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// A time of day in large rolling digits above an hour picker and a minute picker.
struct TarvikTimeWheel {
    tarvik::views::Binding<int> hour;
    tarvik::views::Binding<int> minute;

    std::string display() const { return TarvikDigitRoll::timeOfDay(hour.get(), minute.get()); }
    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
