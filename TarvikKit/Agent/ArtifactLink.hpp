#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Uuid.hpp"

// How one artifact relates to another: A derivedFrom B, A dependsOn B, A verifies B, …
enum class TarvikArtifactEdge { derivedFrom, dependsOn, verifies, supersedes, contains };

template <>
struct tarvik::EnumNames<TarvikArtifactEdge> {
    using E = TarvikArtifactEdge;
    static constexpr std::array<std::pair<E, std::string_view>, 5> table{{
        {E::derivedFrom, "derivedFrom"},
        {E::dependsOn, "dependsOn"},
        {E::verifies, "verifies"},
        {E::supersedes, "supersedes"},
        {E::contains, "contains"},
    }};
};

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
