/*
 * Judges work from its marked criteria and claims, and stores such judgements as JSON. judge()
 * only computes a status; decoding takes the stored status as it is and does not judge again.
 */
#include "TarvikKit/Work/Verification.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

TarvikVerificationStatus TarvikVerification::judge(const TarvikDoneCriteria& contract,
                                                   const std::vector<TarvikClaim>& claims, bool conflicts)
{
    using S = TarvikVerificationStatus;
    // A conflict outranks everything else, even a failed condition.
    if (conflicts)
        return S::conflicted;
    const std::size_t conditions = contract.must.size() + contract.mustNot.size();
    // Must precede the unchecked test: with no conditions nothing is unchecked either, and an
    // empty contract would come out as verified.
    if (conditions == 0)
        return S::unverified;
    // One failing condition is enough, however many others hold.
    if (!contract.failing().empty())
        return S::failed;
    const std::size_t unchecked = contract.unchecked().size();
    if (unchecked == 0) {
        // Having no claims does no harm, but where claims were made at least one has to be
        // supported for full verification.
        const bool supported = std::ranges::any_of(claims, [](const TarvikClaim& c) { return c.isSupported(); });
        return claims.empty() || supported ? S::verified : S::partiallyVerified;
    }
    // Of four conditions, four unchecked give unverified, while one to three give partially
    // verified.
    return unchecked == conditions ? S::unverified : S::partiallyVerified;
}

namespace tarvik::json {

Value Coding<TarvikVerification>::encode(const TarvikVerification& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("workID", value.workID)
        .set("status", value.status)
        .set("contract", value.contract)
        .set("claims", value.claims)
        .set("byAgent", value.byAgent)
        .set("ofAgent", value.ofAgent)
        .set("at", value.at)
        .set("reason", value.reason)
        .take();
}

TarvikVerification Coding<TarvikVerification>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<Uuid>("id"),
            o.required<Uuid>("workID"),
            o.required<TarvikVerificationStatus>("status"),
            o.required<TarvikDoneCriteria>("contract"),
            o.required<std::vector<TarvikClaim>>("claims"),
            o.optional<Uuid>("byAgent"),
            o.optional<Uuid>("ofAgent"),
            o.required<Date>("at"),
            o.optional<std::string>("reason")};
}

} // namespace tarvik::json
