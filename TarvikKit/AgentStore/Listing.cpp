/*
 * Builds store reviews with a bounded star count and converts reviews and whole listings to and
 * from JSON. A listing carries its reviews as a nested list under one key.
 */
#include "TarvikKit/AgentStore/Listing.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <utility>

// The clamp turns 0 into 1 and 9 into 5, while 3 stays 3. The other values are stored as given,
// negative counts included.
TarvikListing::TarvikReview_::TarvikReview_(tarvik::Uuid id, std::string account, std::int64_t stars, std::string text,
                                            tarvik::Date at, std::int64_t heldForDays, std::int64_t completedRuns)
    : id(id),
      account(std::move(account)),
      stars(std::clamp<std::int64_t>(stars, 1, 5)),
      text(std::move(text)),
      at(at),
      heldForDays(heldForDays),
      completedRuns(completedRuns)
{}

namespace tarvik::json {

Value Coding<TarvikListing::TarvikReview_>::encode(const TarvikListing::TarvikReview_& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("account", value.account)
        .set("stars", value.stars)
        .set("text", value.text)
        .set("at", value.at)
        .set("heldForDays", value.heldForDays)
        .set("completedRuns", value.completedRuns)
        .take();
}

TarvikListing::TarvikReview_ Coding<TarvikListing::TarvikReview_>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Starting from the default constructor and assigning each member bypasses the clamp, so a
    // stored 7 stays 7. Calling the other constructor here would silently change such a record to
    // 5.
    TarvikListing::TarvikReview_ review;
    review.id = o.required<Uuid>("id");
    review.account = o.required<std::string>("account");
    review.stars = o.required<std::int64_t>("stars");
    review.text = o.required<std::string>("text");
    review.at = o.required<Date>("at");
    review.heldForDays = o.required<std::int64_t>("heldForDays");
    review.completedRuns = o.required<std::int64_t>("completedRuns");
    return review;
}

Value Coding<TarvikListing>::encode(const TarvikListing& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("definition", value.definition)
        .set("publisher", value.publisher)
        .set("isOfficial", value.isOfficial)
        .set("published", value.published)
        .set("installs", value.installs)
        .set("reviews", value.reviews)
        .take();
}

TarvikListing Coding<TarvikListing>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Designated initializers must follow the declaration order of the members. The reviews key
    // has to be there even for a listing without reviews, as an empty list.
    return {
        .id = o.required<std::string>("id"),
        .definition = o.required<TarvikAgentDefinition>("definition"),
        .publisher = o.required<std::string>("publisher"),
        .isOfficial = o.required<bool>("isOfficial"),
        .published = o.required<Date>("published"),
        .installs = o.required<std::int64_t>("installs"),
        .reviews = o.required<std::vector<TarvikListing::TarvikReview_>>("reviews"),
    };
}

} // namespace tarvik::json
