#pragma once

#include "TarvikServices/Builder/AgentActivity.hpp"
#include "TarvikViews/View.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A short excerpt of one file an agent edited: the verb, the file's label and the counts of added
// and removed lines, then the excerpt's numbered lines tinted by kind. It shows what it is given:
// the counts may be totals of the whole edit while the lines are only an excerpt.
struct TarvikDiffSnippetView {
    std::string fileLabel;
    std::int64_t added = 0;
    std::int64_t removed = 0;
    std::vector<TarvikDiffLine> lines;
    // When set, the header carries a button that folds the excerpt away.
    std::function<void()> onClose;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
