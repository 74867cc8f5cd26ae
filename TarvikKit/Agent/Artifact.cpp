/*
 * Converts an artifact, with its links and proof, to a JSON object and back under the same keys.
 * Provenance ids, `locator`, `model` and `fingerprint` may be missing on reading, while the dates,
 * version, links and verification state must be there.
 */
#include "TarvikKit/Agent/Artifact.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikArtifact>::encode(const TarvikArtifact& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("title", value.title)
        .set("locator", value.locator)
        .set("runID", value.runID)
        .set("workID", value.workID)
        .set("byAgent", value.byAgent)
        .set("model", value.model)
        .set("created", value.created)
        .set("modified", value.modified)
        .set("version", value.version)
        .set("fingerprint", value.fingerprint)
        .set("links", value.links)
        .set("verification", value.verification)
        .set("evidenceIDs", value.evidenceIDs)
        .take();
}

TarvikArtifact Coding<TarvikArtifact>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Filled by position: `runID`, `workID` and `byAgent` share one type, and so do `created` and
    // `modified`. Exchanging the two dates would compile, yet change both the order and the
    // staleness that the artifact graph derives from them.
    return {o.required<Uuid>("id"),
            o.required<TarvikArtifactKind>("kind"),
            o.required<std::string>("title"),
            o.optional<std::string>("locator"),
            o.optional<Uuid>("runID"),
            o.optional<Uuid>("workID"),
            o.optional<Uuid>("byAgent"),
            o.optional<std::string>("model"),
            o.required<Date>("created"),
            o.required<Date>("modified"),
            o.required<std::int64_t>("version"),
            o.optional<std::string>("fingerprint"),
            o.required<std::vector<TarvikArtifactLink>>("links"),
            o.required<TarvikVerificationStatus>("verification"),
            o.required<std::vector<Uuid>>("evidenceIDs")};
}

} // namespace tarvik::json
