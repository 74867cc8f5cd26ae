#pragma once

#include "TarvikViews/View.hpp"

#include <functional>

// One view across the whole window, left by a pull down from the window's top edge or by Escape
// (the escape action); the host only asks its owner to close it.
struct TarvikImmersiveHost {
    std::function<void()> onDismiss;
    tarvik::views::View content;

    // A pull is a drag of at least this many points...
    static constexpr double minimumDrag = 12;
    // ...that starts less than this far below the window's top...
    static constexpr double topStrip = 48;
    // ...and dismisses when it ends more than this far down.
    static constexpr double dismissDistance = 80;

    TarvikImmersiveHost(std::function<void()> onDismiss, const std::function<tarvik::views::View()>& content)
        : onDismiss(std::move(onDismiss)), content(content())
    {}

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
