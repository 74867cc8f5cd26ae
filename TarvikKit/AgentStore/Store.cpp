/*
 * Decides who may review an agent listing, scores a listing from the reviews that count, and puts
 * an agent into the form in which it is shared. Eligibility and rating apply the same minimum days
 * and runs, once before a review is written and again to the reviews a listing already holds.
 * Rating leaves out what the burst search flags, and its count then decides whether an average is
 * put into words. Nothing is kept between calls, and the current time comes from the caller.
 */
#include "TarvikKit/AgentStore/Store.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

std::string TarvikReviewEligibility::sentence() const
{
    switch (kind) {
    case Kind::allowed: return {};
    case Kind::tooSoon:
        // One day is also the answer for an agent that is not installed, since eligibility gives
        // tooSoon(1) there.
        if (count == 1)
            return "You can review this tomorrow, once you have had a day with it.";
        return "You can review this in " + std::to_string(count) + " days, once you have had time with it.";
    case Kind::notUsedEnough: return "Give it " + std::to_string(count) + " more piece(s) of real work first.";
    case Kind::yourOwn: return "You wrote this one.";
    case Kind::alreadyReviewed: return "You have already reviewed this. Editing replaces what you said.";
    }
    return {};
}

bool TarvikRating::isMeaningful() const
{
    return count >= TarvikStore::minimumForScore;
}

std::string TarvikRating::described() const
{
    if (count < 1)
        return "No reviews yet";
    if (count == 1)
        return "1 review";
    // Counts from 2 to 9 end here, so an average is formatted from 10 reviews up.
    if (!isMeaningful())
        return std::to_string(count) + " reviews — too few to score";
    // Written without the locale, so the decimal mark is always a point.
    std::array<char, 64> digits{};
    // One decimal, rounded: 56 stars over 12 reviews average 4.667 and read "4.7 from 12 reviews".
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), average, std::chars_format::fixed,
                                       1);
    return std::string(digits.data(), written.ptr) + " from " + std::to_string(count) + " reviews";
}

std::int64_t TarvikStore::heldDays(tarvik::Date since, tarvik::Date now)
{
    // 36 hours give 1 day, and an installation 12 hours in the future gives 0.
    const double days = std::trunc(now.secondsSince(since) / 86400.0);
    // A clock far off in either direction still gives a number of days, never an overflow.
    return static_cast<std::int64_t>(std::clamp(days, -1e15, 1e15));
}

TarvikReviewEligibility TarvikStore::eligibility(const std::string& account, std::optional<tarvik::Date> installed,
                                                 std::int64_t completedRuns, const TarvikListing& listing,
                                                 tarvik::Date now)
{
    // The order of the tests settles which reason is given: a publisher hears that the agent is
    // their own, whatever the installation date or run count.
    if (account == listing.publisher)
        return TarvikReviewEligibility::yourOwn();
    if (std::ranges::any_of(listing.reviews, [&](const auto& review) { return review.account == account; }))
        return TarvikReviewEligibility::alreadyReviewed();
    if (!installed)
        return TarvikReviewEligibility::tooSoon(1);
    const std::int64_t held = heldDays(*installed, now);
    // A clock set back makes the held days negative and the wait longer: held for -2 days gives 1
    // - (-2) = 3 days left.
    if (held < minimumDays)
        return TarvikReviewEligibility::tooSoon(minimumDays - held);
    // With 1 completed run the answer is 3 - 1 = 2 more. The floor keeps the subtraction from
    // overflowing on a hugely negative count.
    if (completedRuns < minimumRuns)
        return TarvikReviewEligibility::notUsedEnough(minimumRuns -
                                                      std::max<std::int64_t>(completedRuns, -1'000'000'000'000'000));
    return TarvikReviewEligibility::allowed();
}

std::vector<TarvikListing::TarvikReview_> TarvikStore::suspicious(const TarvikListing& listing,
                                                                  std::int64_t withinMinutes)
{
    auto sorted = listing.reviews;
    std::ranges::stable_sort(sorted, {}, [](const auto& review) { return review.at; });
    const double window = static_cast<double>(withinMinutes) * 60.0;
    std::vector<TarvikListing::TarvikReview_> flagged;
    const auto isFlagged = [&](const tarvik::Uuid& id) {
        return std::ranges::any_of(flagged, [&](const auto& review) { return review.id == id; });
    };
    for (const auto& centre : sorted) {
        if (isFlagged(centre.id))
            continue;
        std::vector<const TarvikListing::TarvikReview_*> burst;
        for (const auto& other : sorted)
            if (other.stars == centre.stars && std::abs(other.at.secondsSince(centre.at)) < window)
                burst.push_back(&other);
        // The centre is in its own burst, so 3 means two others. With a 60-minute window, equal
        // stars at minutes 0, 50 and 100 are all flagged around the middle one.
        if (burst.size() < 3)
            continue;
        for (const auto* member : burst)
            if (!isFlagged(member->id))
                flagged.push_back(*member);
    }
    return flagged;
}

TarvikRating TarvikStore::rating(const TarvikListing& listing)
{
    const auto burst = suspicious(listing, 60);
    std::int64_t sum = 0;
    std::int64_t counted = 0;
    for (const auto& review : listing.reviews) {
        const bool inBurst = std::ranges::any_of(burst, [&](const auto& flagged) { return flagged.id == review.id; });
        if (review.account == listing.publisher || review.heldForDays < minimumDays ||
            review.completedRuns < minimumRuns || inBurst)
            continue;
        // A file written by something else may hold any stars; bounded so the sum cannot overflow.
        sum += std::clamp<std::int64_t>(review.stars, -1'000'000, 1'000'000);
        ++counted;
    }
    // Without this an unreviewed listing would divide zero by zero.
    if (counted == 0)
        return {0, 0};
    return {static_cast<double>(sum) / static_cast<double>(counted), counted};
}

// Works on its own copy, and the fields not set here go through unchanged.
TarvikAgentDefinition TarvikStore::shareable(TarvikAgentDefinition definition)
{
    definition.origin = TarvikAgentOrigin::user;
    definition.autonomy = TarvikAutonomy::suggest;
    definition.model.reset();
    definition.maySpawn = 0;
    return definition;
}
