/*
 * Hashes hand-out records and converts them to and from JSON. The hash takes the same five fields
 * that equality compares, so the same hand-out with another expiry counts as a different record.
 * The keys in encode and decode must stay the same.
 */
#include "TarvikKit/ProjectRecords/Distribution.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikKit/ProjectRecords/RecordLink.hpp"
#include "TarvikPlatform/Json.hpp"

std::size_t std::hash<TarvikDistribution>::operator()(const TarvikDistribution& distribution) const noexcept
{
    return tarvik::HashFeed()
        .add(distribution.id)
        .add(distribution.buildID)
        .add(distribution.channel)
        .add(distribution.url)
        .add(distribution.expiresAt)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikDistribution>::encode(const TarvikDistribution& distribution)
{
    return ObjectWriter()
        .set("id", distribution.id)
        .set("buildID", distribution.buildID)
        .set("channel", distribution.channel)
        .set("url", distribution.url)
        .set("expiresAt", distribution.expiresAt)
        .take();
}

TarvikDistribution Coding<TarvikDistribution>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    TarvikDistribution distribution;
    distribution.id = object.required<Uuid>("id");
    distribution.buildID = object.required<Uuid>("buildID");
    distribution.channel = object.required<TarvikDistributionChannel>("channel");
    // The address is required here, unlike the two links of a build, which may be absent.
    distribution.url = tarvik::requiredLink(object, "url");
    // Without an expiry the field stays empty, which differs from any date.
    distribution.expiresAt = object.optional<Date>("expiresAt");
    return distribution;
}

} // namespace tarvik::json
