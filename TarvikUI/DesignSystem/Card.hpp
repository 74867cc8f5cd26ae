#pragma once

#include "TarvikViews/View.hpp"

#include <vector>

// A card of the full-screen pages: its content stacked leading with 8 points between, 12 points of
// padding, as wide as it may be, on the sheet colour in a rounded rectangle outlined with the
// border colour.
tarvik::views::View tarvikCard(const tarvik::views::ViewContext& context, std::vector<tarvik::views::View> content);
