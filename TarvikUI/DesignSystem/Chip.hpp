#pragma once

#include "TarvikUI/DesignSystem/Feedback.hpp"
#include "TarvikViews/Shape.hpp"

#include <functional>
#include <optional>
#include <string>

// A capsule choice chip on glass that turns into a solid inverted capsule when selected. The title
// is shown as given.
struct TarvikChip {
    std::string title;
    std::optional<tarvik::views::View> icon = std::nullopt;
    bool isSelected = false;
    bool isDisabled = false;
    TarvikFeedback feedback = TarvikFeedback::selection;
    std::function<void()> action = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// The surface of an unselected chip behind any view, in any shape.
tarvik::views::View tarvikChip(tarvik::views::View content, tarvik::views::Shape shape);
