#pragma once

#include "TarvikKit/Agent/Artifact.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <map>
#include <optional>
#include <vector>

// A set of artifacts keyed by id, with lineage queries over their derivedFrom and dependsOn
// links.
class TarvikArtifactGraph {
public:
    TarvikArtifactGraph() = default;
    // Each artifact under its own id; of two with the same id the later one stays.
    explicit TarvikArtifactGraph(const std::vector<TarvikArtifact>& artifacts);

    const std::map<tarvik::Uuid, TarvikArtifact>& artifacts() const { return m_artifacts; }

    // Every artifact, oldest first.
    std::vector<TarvikArtifact> all() const;
    // Adds the artifact or replaces the one with its id, exactly as given.
    void put(const TarvikArtifact& artifact);
    std::optional<TarvikArtifact> artifact(const tarvik::Uuid& id) const;
    // Everything that derives from or depends on `id`, directly or through a chain, oldest first.
    std::vector<TarvikArtifact> affected(const tarvik::Uuid& by) const;
    // The graph's artifacts that `id` derives from or depends on, in link order.
    std::vector<TarvikArtifact> sources(const tarvik::Uuid& of) const;
    // The artifacts with a direct source modified after them, oldest first.
    std::vector<TarvikArtifact> stale() const;

    friend bool operator==(const TarvikArtifactGraph&, const TarvikArtifactGraph&) = default;

private:
    std::map<tarvik::Uuid, TarvikArtifact> m_artifacts;
};

template <>
struct tarvik::json::Coding<TarvikArtifactGraph> {
    static Value encode(const TarvikArtifactGraph& value);
    static TarvikArtifactGraph decode(const Value& value, const Path& path);
};
