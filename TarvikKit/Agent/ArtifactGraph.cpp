/*
 * Keeps artifacts in a map by id and answers questions about their lineage. Links are stored only
 * on the artifact that has them, so finding sources is a lookup while finding dependents scans the
 * whole map. Staleness builds on the sources and compares modification dates. The JSON form is
 * checked pair by pair before it becomes a graph.
 */
#include "TarvikKit/Agent/ArtifactGraph.hpp"

#include "TarvikPlatform/Json.hpp"

#include <algorithm>
#include <set>

namespace {

void sortByCreation(std::vector<TarvikArtifact>& artifacts)
{
    // Stable, so artifacts created at the same moment keep the order they arrived in.
    std::ranges::stable_sort(artifacts, {}, &TarvikArtifact::created);
}

} // namespace

TarvikArtifactGraph::TarvikArtifactGraph(const std::vector<TarvikArtifact>& artifacts)
{
    // When an id occurs twice, the later artifact replaces the earlier one.
    for (const TarvikArtifact& a : artifacts)
        m_artifacts.insert_or_assign(a.id, a);
}

std::vector<TarvikArtifact> TarvikArtifactGraph::all() const
{
    std::vector<TarvikArtifact> result;
    result.reserve(m_artifacts.size());
    for (const auto& [id, a] : m_artifacts)
        result.push_back(a);
    sortByCreation(result);
    return result;
}

void TarvikArtifactGraph::put(const TarvikArtifact& artifact)
{
    m_artifacts.insert_or_assign(artifact.id, artifact);
}

std::optional<TarvikArtifact> TarvikArtifactGraph::artifact(const tarvik::Uuid& id) const
{
    const auto found = m_artifacts.find(id);
    if (found == m_artifacts.end())
        return std::nullopt;
    return found->second;
}

std::vector<TarvikArtifact> TarvikArtifactGraph::affected(const tarvik::Uuid& by) const
{
    // Starting with the given id marked as seen keeps it out of its own result and ends the walk
    // on a cycle. If B links to A and C links to B, asking for A finds B, then C through B. The id
    // itself need not be in the graph.
    std::set<tarvik::Uuid> seen{by};
    std::vector<tarvik::Uuid> pending{by};
    std::vector<TarvikArtifact> result;
    while (!pending.empty()) {
        const tarvik::Uuid current = pending.back();
        pending.pop_back();
        for (const auto& [id, a] : m_artifacts) {
            if (seen.contains(id))
                continue;
            const bool linked = std::ranges::any_of(
                a.links, [&](const TarvikArtifactLink& l) { return l.to == current && l.isLineage(); });
            if (!linked)
                continue;
            seen.insert(id);
            result.push_back(a);
            pending.push_back(id);
        }
    }
    sortByCreation(result);
    return result;
}

std::vector<TarvikArtifact> TarvikArtifactGraph::sources(const tarvik::Uuid& of) const
{
    std::vector<TarvikArtifact> result;
    const auto found = m_artifacts.find(of);
    if (found == m_artifacts.end())
        return result;
    for (const TarvikArtifactLink& link : found->second.links) {
        if (!link.isLineage())
            continue;
        // A link to an artifact the graph does not hold is skipped. Results follow the order of
        // the links, not creation.
        if (const auto target = m_artifacts.find(link.to); target != m_artifacts.end())
            result.push_back(target->second);
    }
    return result;
}

std::vector<TarvikArtifact> TarvikArtifactGraph::stale() const
{
    std::vector<TarvikArtifact> result;
    for (const TarvikArtifact& a : all()) {
        const auto newer = sources(a.id);
        // Only direct sources count, and an equal date is not newer. With A modified at 5, B from
        // A at 3 and C from B at 4, B is stale but C is not, though both are affected by A.
        if (std::ranges::any_of(newer, [&](const TarvikArtifact& s) { return s.modified > a.modified; }))
            result.push_back(a);
    }
    return result;
}

namespace tarvik::json {

// A map keyed by ids is one array alternating id and artifact.
Value Coding<TarvikArtifactGraph>::encode(const TarvikArtifactGraph& value)
{
    Value pairs = Value::array();
    for (const auto& [id, artifact] : value.artifacts()) {
        pairs.push_back(json::encode(id));
        pairs.push_back(json::encode(artifact));
    }
    Value object = Value::object();
    object["artifacts"] = std::move(pairs);
    return object;
}

TarvikArtifactGraph Coding<TarvikArtifactGraph>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    const Value pairs = o.required<Value>("artifacts");
    const Path pairsPath = path.child("artifacts");
    if (!pairs.is_array())
        throwMismatch(pairs, pairsPath, "array");
    // Ensures that `i + 1` below stays within the array; an empty array passes and gives an empty
    // graph.
    if (pairs.size() % 2 != 0)
        throwCorrupted(pairsPath, "array", "Expected an even number of elements: ids alternating with artifacts.");
    TarvikArtifactGraph graph;
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        const Uuid id = json::decode<Uuid>(pairs[i], pairsPath.child(i));
        TarvikArtifact artifact = json::decode<TarvikArtifact>(pairs[i + 1], pairsPath.child(i + 1));
        // The map is keyed by the artifact's own id, so a differing key would otherwise be lost
        // without notice.
        if (artifact.id != id)
            throwCorrupted(pairsPath.child(i + 1), "object",
                           "The artifact's id differs from the key it is stored under.");
        graph.put(artifact);
    }
    return graph;
}

} // namespace tarvik::json
