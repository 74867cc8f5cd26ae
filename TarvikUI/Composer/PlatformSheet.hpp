#pragma once

#include "TarvikServices/Records/Platform.hpp"
#include "TarvikViews/Binding.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The bottom sheet in which the person picks the platform an app is made for. It neither closes
// itself nor changes `current`: a tapped row goes to `onSelect`. `onDismiss` is kept for the
// presenter and never called by the sheet.
struct TarvikPlatformSheet {
    TarvikPlatform current = TarvikPlatform::ios;
    std::function<void(TarvikPlatform)> onSelect = [](TarvikPlatform) {};
    std::function<void()> onDismiss = [] {};

    static constexpr double detentHeight = 380;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};

// Presents the platform sheet while `isPresented` holds. A choice reaches `onSelect` first, while
// the flag is still set; the sheet closes right after.
tarvik::views::View tarvikPlatformSheet(tarvik::views::View presenter, tarvik::views::Binding<bool> isPresented,
                                        TarvikPlatform current, std::function<void(TarvikPlatform)> onSelect);
