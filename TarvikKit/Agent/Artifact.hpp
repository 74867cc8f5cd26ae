/*
 * Defines the record for one artifact and declares its JSON coding. Artifacts refer to each other
 * by id through `links`, and the artifact graph walks these to find sources and dependents.
 */
#pragma once

#include "TarvikKit/Agent/ArtifactKind.hpp"
#include "TarvikKit/Agent/ArtifactLink.hpp"
#include "TarvikKit/Agent/VerificationStatus.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A thing agent work produced or touched, with its provenance, history and proof.
struct TarvikArtifact {
    tarvik::Uuid id;
    TarvikArtifactKind kind = TarvikArtifactKind::file;
    std::string title;
    std::optional<std::string> locator;
    std::optional<tarvik::Uuid> runID;
    std::optional<tarvik::Uuid> workID;
    std::optional<tarvik::Uuid> byAgent;
    std::optional<std::string> model;
    tarvik::Date created;
    // Compared with the same date of the direct sources to decide whether this artifact is stale.
    tarvik::Date modified;
    std::int64_t version = 1;
    std::optional<std::string> fingerprint;
    // Held by the derived artifact and pointing at what it came from, where the link is a lineage
    // one.
    std::vector<TarvikArtifactLink> links;
    TarvikVerificationStatus verification = TarvikVerificationStatus::unverified;
    std::vector<tarvik::Uuid> evidenceIDs;

    // Any status other than `verified` counts as not proven, the default included.
    bool isProven() const { return verification == TarvikVerificationStatus::verified; }

    friend bool operator==(const TarvikArtifact&, const TarvikArtifact&) = default;
};

template <>
struct tarvik::json::Coding<TarvikArtifact> {
    static Value encode(const TarvikArtifact& value);
    static TarvikArtifact decode(const Value& value, const Path& path);
};
