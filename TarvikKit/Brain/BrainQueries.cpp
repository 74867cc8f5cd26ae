/*
 * Answers questions about a brain already in memory: the state of its components, records by id,
 * and the groupings and edges used for display. Nothing is cached; each call walks the vectors
 * again, so results follow edits at once and cost time in proportion to the brain. States feed the
 * unverified count, and the fan-in count feeds the order inside each group of components.
 */
#include "TarvikKit/Brain/Brain.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace {

// An empty name or id would be "contained" in every text and so name every component; it names none.
bool containsNonEmpty(std::string_view query, const std::string& piece)
{
    return !piece.empty() && query.find(piece) != std::string_view::npos;
}

} // namespace

std::string TarvikEdge::id() const
{
    // For example "api->store:reads".
    return from + "->" + to + ":" + std::string(tarvik::rawName(kind));
}

std::optional<bool> TarvikEvolutionEvent::predictionWasComplete() const
{
    // An answer needs both sides; an event with only a prediction or only a result is neither
    // complete nor incomplete.
    if (!predicted || !actual)
        return std::nullopt;
    return actual->unpredicted.empty();
}

std::map<std::string, TarvikBrainState> TarvikBrain::states(const TarvikFileView& view) const
{
    std::map<std::string, TarvikBrainState> result;
    for (const TarvikComponent& each : components)
        result[each.id] = each.provenance.state(view);
    return result;
}

std::size_t TarvikBrain::unverifiedCount(const TarvikFileView& view) const
{
    const auto all = states(view);
    return static_cast<std::size_t>(std::count_if(
        all.begin(), all.end(), [](const auto& entry) { return entry.second != TarvikBrainState::verified; }));
}

const TarvikComponent* TarvikBrain::component(std::string_view id) const
{
    const auto found = std::find_if(components.begin(), components.end(),
                                    [&](const TarvikComponent& each) { return each.id == id; });
    // The pointer leads into the brain's own vector, so adding or removing components can leave it
    // dangling. An unknown id gives null.
    return found == components.end() ? nullptr : &*found;
}

const TarvikDecision* TarvikBrain::decision(std::string_view id) const
{
    const auto found = std::find_if(decisions.begin(), decisions.end(),
                                    [&](const TarvikDecision& each) { return each.id == id; });
    return found == decisions.end() ? nullptr : &*found;
}

std::map<std::string, std::size_t> TarvikBrain::fanIn() const
{
    std::map<std::string, std::size_t> counts;
    // An id without incoming edges gets no entry at all, and the target of an edge need not be a
    // known component.
    for (const TarvikEdge& edge : edges)
        if (edge.from != edge.to)
            ++counts[edge.to];
    return counts;
}

std::vector<TarvikBrain::KindGroup> TarvikBrain::componentsByKind() const
{
    const auto incoming = fanIn();
    const auto fanInOf = [&](const TarvikComponent& each) {
        const auto found = incoming.find(each.id);
        // Absent from the counts means no incoming edges, so it sorts as 0.
        return found == incoming.end() ? std::size_t{0} : found->second;
    };
    std::vector<KindGroup> groups;
    for (const auto& [kind, name] : tarvik::EnumNames<TarvikComponentKind>::table) {
        KindGroup group{kind, {}};
        std::copy_if(components.begin(), components.end(), std::back_inserter(group.components),
                     [kind = kind](const TarvikComponent& each) { return each.kind == kind; });
        // A kind without components yields no group, so callers get no empty headings.
        if (group.components.empty())
            continue;
        std::stable_sort(group.components.begin(), group.components.end(),
                         [&](const TarvikComponent& a, const TarvikComponent& b) {
                             const auto left = fanInOf(a), right = fanInOf(b);
                             // Fan-in 3 comes before fan-in 1, and among equals "api" comes before
                             // "cache". The sort is stable, so components equal in both keep the
                             // brain's order.
                             return left != right ? left > right : a.name < b.name;
                         });
        groups.push_back(std::move(group));
    }
    return groups;
}

std::vector<TarvikEdge> TarvikBrain::drawableEdges() const
{
    std::vector<TarvikEdge> drawn;
    std::copy_if(edges.begin(), edges.end(), std::back_inserter(drawn), [](const TarvikEdge& edge) {
        // Inferred edges stay out even with evidence, and the others stay out without it.
        return edge.provenance.kind != TarvikProvenanceKind::inferred && !edge.evidence.empty();
    });
    return drawn;
}

std::vector<TarvikComponent> TarvikBrain::componentsMatching(std::string_view text) const
{
    const std::string query = tarvik::text::lowercased(text);
    const auto queryWords = tarvik::letterAndDigitRuns(query);
    // A text with no letters or digits matches nothing, even if a name made of signs alone occurs
    // in it.
    if (queryWords.empty())
        return {};
    std::vector<TarvikComponent> found;
    for (const TarvikComponent& each : components) {
        const std::string name = tarvik::text::lowercased(each.name);
        const auto nameWords = tarvik::letterAndDigitRuns(name);
        const bool named = containsNonEmpty(query, name) ||
                           containsNonEmpty(query, tarvik::text::lowercased(each.id)) ||
                           (!nameWords.empty() &&
                            std::all_of(nameWords.begin(), nameWords.end(), [&](const auto& word) {
                                // The words may stand apart and in another order: "store each
                                // file" matches a component named "File Store".
                                return std::find(queryWords.begin(), queryWords.end(), word) != queryWords.end();
                            }));
        if (named)
            found.push_back(each);
    }
    return found;
}
