#pragma once

#include "TarvikUI/Publishing/ASCRecords.hpp"
#include "TarvikUI/Publishing/ReviewFacts.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Manages one app: its current store version (submitted for review from here while it is being
// prepared), a rehearsal of App Review, and its newest reviews, each of which can be answered.
struct TarvikASCAppSheet {
    TarvikASCApp app;
    std::function<void()> onDismiss = [] {};
    // How the rehearsal fetches the app's public pages.
    TarvikPageFetch::Fetcher pageFetcher;

    // A state such as "PREPARE_FOR_SUBMISSION" as words: "Prepare For Submission".
    static std::string stateWords(const std::string& state);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
