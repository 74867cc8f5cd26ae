#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

// How one artifact relates to another: A derivedFrom B, A dependsOn B, A verifies B, …
#define TARVIK_ENUMERATE_ARTIFACT_EDGE(X) X(derivedFrom) X(dependsOn) X(verifies) X(supersedes) X(contains)
enum class TarvikArtifactEdge { TARVIK_ENUMERATE_ARTIFACT_EDGE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikArtifactEdge, TARVIK_ENUMERATE_ARTIFACT_EDGE)

// One outgoing link of an artifact; the target need not be in any graph.
struct TarvikArtifactLink {
    TarvikArtifactEdge edge = TarvikArtifactEdge::derivedFrom;
    tarvik::Uuid to;

    // Only derivedFrom and dependsOn carry lineage.
    bool isLineage() const { return edge == TarvikArtifactEdge::derivedFrom || edge == TarvikArtifactEdge::dependsOn; }

    friend bool operator==(const TarvikArtifactLink&, const TarvikArtifactLink&) = default;
};

template <>
struct tarvik::json::Coding<TarvikArtifactLink> {
    static Value encode(const TarvikArtifactLink& value);
    static TarvikArtifactLink decode(const Value& value, const Path& path);
};
