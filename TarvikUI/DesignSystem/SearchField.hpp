#pragma once

#include "TarvikViews/View.hpp"

#include <string>

// A capsule search field on glass with a magnifier and a round clear button that shows while the
// field has focus or text.
struct TarvikSearchField {
    tarvik::views::Binding<std::string> text;
    std::string placeholder;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
