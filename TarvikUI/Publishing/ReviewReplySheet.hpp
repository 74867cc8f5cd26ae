#pragma once

#include "TarvikUI/Publishing/ASCRecords.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <string>

// Answers one customer review through App Store Connect; closes through `onDismiss` once sent.
struct TarvikReviewReplySheet {
    TarvikASCReview review;
    std::function<void()> onDismiss = [] {};

    // The rating as up to five stars.
    static std::string stars(std::int64_t rating);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
