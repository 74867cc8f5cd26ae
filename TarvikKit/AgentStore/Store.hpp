#pragma once

#include "TarvikKit/AgentStore/Listing.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether an account may review a listing now, and if not, why not.
struct TarvikReviewEligibility {
    enum class Kind { allowed, tooSoon, notUsedEnough, yourOwn, alreadyReviewed };
    Kind kind = Kind::allowed;
    // Whole days left for `tooSoon`, completed runs still needed for `notUsedEnough`; else 0.
    std::int64_t count = 0;

    static TarvikReviewEligibility allowed() { return {Kind::allowed, 0}; }
    static TarvikReviewEligibility tooSoon(std::int64_t daysLeft) { return {Kind::tooSoon, daysLeft}; }
    static TarvikReviewEligibility notUsedEnough(std::int64_t runsNeeded) { return {Kind::notUsedEnough, runsNeeded}; }
    static TarvikReviewEligibility yourOwn() { return {Kind::yourOwn, 0}; }
    static TarvikReviewEligibility alreadyReviewed() { return {Kind::alreadyReviewed, 0}; }

    // What the person is told; empty when the review is allowed.
    std::string sentence() const;

    friend bool operator==(const TarvikReviewEligibility&, const TarvikReviewEligibility&) = default;
};

// A listing's score over the reviews that count.
struct TarvikRating {
    double average = 0;
    std::int64_t count = 0;

    bool isMeaningful() const;
    std::string described() const;

    friend bool operator==(const TarvikRating&, const TarvikRating&) = default;
};

// The rules of the local agent store: who may review, what counts towards a score, which reviews
// arrived in a suspicious burst, and the form an agent takes when it leaves the person's hands.
struct TarvikStore {
    static constexpr std::int64_t minimumDays = 1;
    static constexpr std::int64_t minimumRuns = 3;
    static constexpr std::int64_t minimumForScore = 10;

    TarvikStore() = delete;

    static TarvikReviewEligibility eligibility(const std::string& account, std::optional<tarvik::Date> installed,
                                               std::int64_t completedRuns, const TarvikListing& listing,
                                               tarvik::Date now);
    static TarvikRating rating(const TarvikListing& listing);
    // Reviews with at least two others of the same stars closer in time than the window, in the
    // order they were flagged.
    static std::vector<TarvikListing::TarvikReview_> suspicious(const TarvikListing& listing,
                                                                std::int64_t withinMinutes);
    // A user agent that only suggests, has no model of its own and may not start other agents.
    static TarvikAgentDefinition shareable(TarvikAgentDefinition definition);
    // Whole days from `since` to `now`, truncated towards zero (negative when `since` is later).
    static std::int64_t heldDays(tarvik::Date since, tarvik::Date now);
};
