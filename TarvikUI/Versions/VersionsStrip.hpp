#pragma once

#include "TarvikUI/Versions/Version.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>
#include <vector>

// The one-line summary of a version history: a branch symbol, the title, how many builds and
// branches, and a chevron. Tapping it asks the owner to open the versions sheet; it keeps nothing.
struct TarvikVersionsStrip {
    std::vector<TarvikVersion> versions;
    std::function<void()> onOpen = [] {};

    // 2 when two versions were built from the same one (or both from none), else 1: a history in
    // one line, however long, counts as one branch.
    static int branchCount(const std::vector<TarvikVersion>& versions);
    // What a screen reader says for the strip: the title, the build count and the branch figure.
    static std::string accessibilityText(const std::vector<TarvikVersion>& versions);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
