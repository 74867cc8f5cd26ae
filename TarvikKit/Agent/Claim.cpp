/*
 * Answers how well a claim is backed by scanning its evidence list, and converts claims to JSON
 * and back. Nothing is cached, so the answers follow every change to the list.
 */
#include "TarvikKit/Agent/Claim.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>

std::vector<TarvikEvidence> TarvikClaim::independent() const
{
    std::vector<TarvikEvidence> result;
    for (const TarvikEvidence& e : evidence)
        if (isIndependent(e.kind))
            result.push_back(e);
    return result;
}

bool TarvikClaim::isSupported() const
{
    // Stops at the first independent item; a claim with no evidence, or with assertions alone, is
    // not supported.
    return std::ranges::any_of(evidence, [](const TarvikEvidence& e) { return isIndependent(e.kind); });
}

std::optional<TarvikEvidenceKind> TarvikClaim::strongest() const
{
    std::optional<TarvikEvidenceKind> best;
    // Kinds compare by declaration order, weakest first, so reordering that enum changes this
    // result. With file, testResult and diff the answer is testResult.
    for (const TarvikEvidence& e : evidence)
        if (!best || e.kind > *best)
            best = e.kind;
    return best;
}

namespace tarvik::json {

Value Coding<TarvikClaim>::encode(const TarvikClaim& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("text", value.text)
        .set("evidence", value.evidence)
        .set("byAgent", value.byAgent)
        .set("at", value.at)
        .take();
}

TarvikClaim Coding<TarvikClaim>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<Uuid>("id"), o.required<std::string>("text"),
            o.required<std::vector<TarvikEvidence>>("evidence"), o.optional<Uuid>("byAgent"), o.required<Date>("at")};
}

} // namespace tarvik::json
