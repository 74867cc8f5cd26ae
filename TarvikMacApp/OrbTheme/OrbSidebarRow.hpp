#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

// The list row of the main window family: a leading view (or, while hovered, the disclosure of a
// collapsible group), one or two lines of text and a trailing view, with a rounded highlight for
// hover and selection.
struct OrbSidebarRow {
    enum class Chevron { closed, open };

    tarvik::views::View leading;
    std::string title;
    std::optional<std::string> subtitle = std::nullopt;
    bool selected = false;
    // Inset in front of the row, outside its highlight and its click area.
    double indent = 0;
    std::optional<Chevron> chevron = std::nullopt;
    // Width and height of the slot the chevron is drawn in.
    double leadingWidth = 15;
    std::optional<double> height = std::nullopt;
    tarvik::views::View trailing = tarvik::views::EmptyView();
    std::function<void()> action = [] {};

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
