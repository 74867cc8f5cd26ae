#pragma once

#include "TarvikUI/DesignSystem/NamedColor.hpp"
#include "TarvikViews/Shape.hpp"

#include <functional>
#include <string>

// What a round icon button shows: a platform symbol by name, or one of the module's own glyphs.
struct TarvikIconGlyph {
    enum class Kind { system, menu, stop, newChat };
    Kind kind = Kind::menu;
    std::string symbol; // system only

    static TarvikIconGlyph system(std::string name) { return {Kind::system, std::move(name)}; }
    static TarvikIconGlyph menu() { return {Kind::menu, {}}; }
    static TarvikIconGlyph stop() { return {Kind::stop, {}}; }
    static TarvikIconGlyph newChat() { return {Kind::newChat, {}}; }

    bool isSymbol(std::string_view name) const { return kind == Kind::system && symbol == name; }
    friend bool operator==(const TarvikIconGlyph&, const TarvikIconGlyph&) = default;
};

enum class TarvikIconButtonStyle { fill, inverse };

// The round 38-point icon button: a glyph on a glass circle (or a solid inverse circle), dimmed
// when disabled, with a focus ring while it holds keyboard focus. Callers attach its label.
struct TarvikIconButton {
    TarvikIconGlyph glyph;
    TarvikIconButtonStyle style = TarvikIconButtonStyle::fill;
    bool overContent = false;
    bool isEnabled = true;
    std::function<void()> action = [] {};
    // What assistive technologies call the button; it names the button itself, so that a screen
    // reader meets one named button rather than a name beside an unnamed one.
    std::string accessibilityLabel = {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Three horizontal strokes across a rectangle: at its top, middle and bottom.
tarvik::views::Shape TarvikMenuGlyph();

// A speech bubble with a plus sign, drawn in the square at the top-left of its canvas.
struct TarvikNewChatGlyph {
    tarvik::views::Color color;
    double size = 19;

    tarvik::views::View body() const;
};
