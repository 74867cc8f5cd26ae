#pragma once

#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// A card of the full-screen pages: its content stacked leading with 8 points between, 12 points of
// padding, as wide as it may be, on the sheet colour in a rounded rectangle outlined with the
// border colour.
tarvik::views::View tarvikCard(const tarvik::views::ViewContext& context, std::vector<tarvik::views::View> content);

// A full-screen page of such cards: a bar with a close glyph that calls `onClose`, and the blocks
// stacked leading 16 points apart in a vertical scroll, on the canvas colour.
tarvik::views::View tarvikCardPage(const tarvik::views::ViewContext& context, std::function<void()> onClose,
                                   std::vector<tarvik::views::View> blocks);
