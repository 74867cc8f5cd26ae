#pragma once

#include "TarvikViews/Shape.hpp"

#include <functional>
#include <string>

// An on/off switch: a 51 by 31 capsule track with a 27-point knob, pressable anywhere in a frame
// of at least 44 points. The label is for assistive technologies only.
struct TarvikGlassToggle {
    std::string label;
    tarvik::views::Binding<bool> isOn;

    static constexpr double width = 51;
    static constexpr double height = 31;
    static constexpr double inset = 2;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// A full-width choice row whose selected state is shown by selection glass.
struct TarvikSelectRow {
    bool isSelected = false;
    double radius = 16;
    std::function<void()> action = [] {};
    tarvik::views::View content;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Glass behind a selected view; nothing behind an unselected one.
tarvik::views::View tarvikSelectionGlass(tarvik::views::View content, bool isSelected, tarvik::views::Shape shape);
