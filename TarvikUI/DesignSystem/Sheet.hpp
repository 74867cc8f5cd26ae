#pragma once

#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <string>

enum class TarvikSheetLeading { close, back };

// The one frame of every modal sheet: a grabber, a centred title with a close or back button, an
// optional block pinned under the title and the content in a scroll view. Once the content is
// scrolled, the block above it turns into glass. The title is shown as given.
struct TarvikSheet {
    std::string title;
    TarvikSheetLeading leading = TarvikSheetLeading::close;
    std::function<void()> onLeading = [] {};
    std::optional<tarvik::views::Binding<double>> contentHeight = std::nullopt;
    tarvik::views::View pinned = tarvik::views::EmptyView();
    tarvik::views::View content = tarvik::views::EmptyView();

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Presents `content` in a TarvikSheet whose close button clears `isPresented`, resting at `detent`
// alone, with 28-point corners and no drag indicator of the system's (the sheet has its grabber).
tarvik::views::View tarvikSheet(tarvik::views::View presenter, tarvik::views::Binding<bool> isPresented,
                                std::string title, tarvik::views::PresentationDetent detent,
                                tarvik::views::View content);

// Dims and blurs a screen while a floating panel is open over it; a tap on the dimmed area calls
// `onTap`.
tarvik::views::View tarvikScrim(tarvik::views::View content, bool active,
                                std::optional<std::string> dismissLabel = std::nullopt,
                                std::function<void()> onTap = nullptr);
