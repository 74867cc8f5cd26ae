#pragma once

#include "TarvikViews/View.hpp"

#include <string>

// One thing an agent made in a turn, with its mark: done, or in progress and ringed while it is the
// item in focus. Nothing in it can be tapped.
struct TarvikAgentMadeRow {
    // Markdown.
    std::string title;
    bool focused = false;

    TarvikAgentMadeRow(std::string title, bool focused) : title(std::move(title)), focused(focused) {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
