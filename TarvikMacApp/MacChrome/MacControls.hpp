#pragma once

#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

// The small controls of the Mac sheets. The icon button and the field take the settings and the
// type scale from the environment (`macSettings`, `macType`), so they follow the theme, the font
// and reduce transparency like the rest of the kit.

// What every button of the Mac screens wears: the whole label is the hit area, and the label fades
// while pressed. Nothing else changes, and hovering does nothing.
struct TarvikMacButtonStyle {
    tarvik::views::View makeBody(const tarvik::views::ButtonConfiguration& configuration) const;
};

// A round button holding a symbol, on the control surface; the help text is its tooltip and its
// accessibility label.
struct TarvikMacIconButton {
    std::string symbol;
    std::string help;
    std::optional<tarvik::views::Color> tint = std::nullopt;
    double size = 28;
    std::function<void()> action = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// A one-line text field in a capsule, with an optional symbol before the text. It has no submit or
// change handling of its own: callers react to the bound text.
struct TarvikMacField {
    std::string placeholder;
    tarvik::views::Binding<std::string> text;
    std::optional<std::string> symbol = std::nullopt;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
