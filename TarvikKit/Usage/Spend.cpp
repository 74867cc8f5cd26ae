/*
 * Clamping, cutting and the derivation of `reported` happen only in the value constructor; the
 * JSON decoder fills a default spend field by field and so skips them.
 */
#include "TarvikKit/Usage/Spend.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

constexpr std::int64_t reasonLimit = 120;

} // namespace

// `reported` comes from the token total: counts of 0 and 0 give false, 0 and 7 give true, so a
// provider that reports zero tokens counts as not reporting.
TarvikSpend::TarvikSpend(tarvik::Uuid id, tarvik::Date at, TarvikTokenCount tokens, std::int64_t credits,
                         std::string_view reason)
    : id(id),
      at(at),
      tokens(tokens),
      reported(!tokens.isEmpty()),
      credits(std::max<std::int64_t>(credits, 0)),
      reason(tarvik::text::prefix(reason, reasonLimit))
{}

std::size_t std::hash<TarvikSpend>::operator()(const TarvikSpend& spend) const noexcept
{
    // Feeds the fields that the defaulted equality compares; a field added to the struct but left
    // out of equality must stay out here too, or equal spends could hash differently.
    return tarvik::HashFeed()
        .add(spend.id)
        .add(spend.at.sinceReferenceDate)
        .add(spend.tokens)
        .add(spend.reported)
        .add(spend.credits)
        .add(spend.reason)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikSpend>::encode(const TarvikSpend& spend)
{
    // These keys must match the ones `decode` requires, or written spends no longer read back.
    return ObjectWriter()
        .set("id", spend.id)
        .set("at", spend.at)
        .set("tokens", spend.tokens)
        .set("reported", spend.reported)
        .set("credits", spend.credits)
        .set("reason", spend.reason)
        .take();
}

TarvikSpend Coding<TarvikSpend>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikSpend spend;
    spend.id = object.required<Uuid>("id");
    spend.at = object.required<Date>("at");
    spend.tokens = object.required<TarvikTokenCount>("tokens");
    // Taken from the stored value, not worked out again from `tokens`.
    spend.reported = object.required<bool>("reported");
    spend.credits = object.required<std::int64_t>("credits");
    spend.reason = object.required<std::string>("reason");
    return spend;
}

} // namespace tarvik::json
