#pragma once

#include "TarvikViews/View.hpp"

// The frame the cards of a conversation share: the content padded 12 points on every edge and
// outlined by a continuous rounded rectangle of radius 14, stroked 1 point in the border colour, with
// no fill of its own.
tarvik::views::View tarvikConversationCard(const tarvik::views::ViewContext& context, tarvik::views::View content);
