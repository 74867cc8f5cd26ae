#pragma once

#include "TarvikUI/Mention/MentionItem.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <vector>

// The pop-up list above the composer while a mention is typed: the candidates it is given, in
// their order, with the row under the pointer (at first the top one) highlighted. A click reports
// the row; the composer writes the mention.
struct TarvikMentionPicker {
    std::vector<TarvikMentionItem> items;
    std::function<void(const TarvikMentionItem&)> onSelect = [](const TarvikMentionItem&) {};

    static constexpr double maxHeight = 280;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
