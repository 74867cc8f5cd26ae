#pragma once

#include "TarvikUI/Publishing/ReviewFacts.hpp"
#include "TarvikViews/View.hpp"

#include <functional>

// The phone-style screen from which the person reaches their own apps on App Store Connect with
// their own key: an introduction while no key is stored, else the apps the key can see.
struct TarvikAppStoreScreen {
    std::function<void()> onMenu = [] {};
    // How an app's rehearsal fetches its public pages.
    TarvikPageFetch::Fetcher pageFetcher;

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
