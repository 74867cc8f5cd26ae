/*
 * Works out what a change to some components touches by following dependency edges backwards from
 * the entry components. The analyse function separates known entry ids from unknown ones, walks
 * the graph once, and hands the reached components to helpers that gather tests and active
 * decisions and score the risk. The helpers only read the brain, so the result depends on nothing
 * but the arguments. The methods of the impact then summarise that stored result without walking
 * again.
 */
#include "TarvikKit/Brain/ImpactAnalyser.hpp"

#include <algorithm>
#include <deque>
#include <set>

namespace {

// Breadth-first search, so the first visit to a component is also the one with the fewest hops.
// With edges B to A and C to B and entry A, the result is A at 0 hops, B at 1 via A, and C at 2
// via B.
std::vector<TarvikReach> walk(const std::vector<std::string>& entry, const TarvikBrain& brain,
                              const std::map<std::string, TarvikBrainState>& states)
{
    // An edge runs from the dependent to what it depends on, so the map is keyed by the target to
    // find dependents quickly.
    std::map<std::string, std::vector<std::string>> dependents;
    for (const TarvikEdge& edge : brain.edges)
        if (edge.from != edge.to)
            dependents[edge.to].push_back(edge.from);
    // Sorting makes the neighbour recorded as via independent of the order in which the brain
    // lists its edges.
    for (auto& [id, list] : dependents)
        std::stable_sort(list.begin(), list.end());

    struct Pending {
        std::string id;
        std::int64_t hops;
        std::optional<std::string> via;
    };
    std::deque<Pending> queue;
    for (const std::string& id : entry)
        queue.push_back({id, 0, std::nullopt});
    std::map<std::string, TarvikReach> reached;
    while (!queue.empty()) {
        Pending next = std::move(queue.front());
        queue.pop_front();
        // An id can be queued several times before its first visit, through repeated entries or
        // several neighbours; skipping the later ones keeps the shortest route and ends cycles.
        if (reached.contains(next.id))
            continue;
        const auto state = states.find(next.id);
        reached.emplace(next.id, TarvikReach{next.id, next.hops, next.via,
                                             state == states.end() ? TarvikBrainState::verified : state->second});
        if (const auto found = dependents.find(next.id); found != dependents.end())
            for (const std::string& dependent : found->second)
                if (!reached.contains(dependent))
                    queue.push_back({dependent, next.hops + 1, next.id});
    }
    std::vector<TarvikReach> result;
    for (auto& [id, reach] : reached)
        result.push_back(std::move(reach));
    // The map yields ids in sorted order and the sort is stable, so components at equal distance
    // stay ordered by id.
    std::stable_sort(result.begin(), result.end(),
                     [](const TarvikReach& a, const TarvikReach& b) { return a.hops < b.hops; });
    return result;
}

std::vector<std::string> tests(const std::set<std::string>& reached, const TarvikBrain& brain)
{
    std::set<std::string> found;
    for (const TarvikComponent& component : brain.components)
        if (reached.contains(component.id))
            found.insert(component.tests.begin(), component.tests.end());
    for (const TarvikEdge& edge : brain.edges) {
        if (edge.kind != TarvikEdgeKind::tests || !reached.contains(edge.to))
            continue;
        // A test component is named by its paths, or by its own id when it has none; the set drops
        // duplicates from both sources.
        if (const TarvikComponent* test = brain.component(edge.from)) {
            if (test->paths.empty())
                found.insert(test->id);
            else
                found.insert(test->paths.begin(), test->paths.end());
        }
    }
    return {found.begin(), found.end()};
}

// The link between a decision and a component may be recorded on either side, so both are
// searched, and only active decisions count.
std::vector<std::string> decisions(const std::set<std::string>& reached, const TarvikBrain& brain)
{
    std::set<std::string> found;
    for (const TarvikDecision& decision : brain.decisions)
        if (decision.status == TarvikDecisionStatus::active &&
            std::any_of(decision.components.begin(), decision.components.end(),
                        [&](const std::string& id) { return reached.contains(id); }))
            found.insert(decision.id);
    for (const TarvikComponent& component : brain.components) {
        if (!reached.contains(component.id))
            continue;
        for (const std::string& id : component.decisions)
            if (const TarvikDecision* decision = brain.decision(id);
                decision && decision->status == TarvikDecisionStatus::active)
                found.insert(id);
    }
    return {found.begin(), found.end()};
}

// Scores three factors from 0 to 1 and lets the highest set the level. With 20 components, 5
// reached, 2 untested and 1 unverified, the scale is 5 and the scores are 0.5, 0.4 and 0.2, so the
// level is high with fanIn dominant.
TarvikRisk risk(const std::vector<TarvikReach>& reached, const TarvikBrain& brain)
{
    const auto total = static_cast<std::int64_t>(brain.components.size());
    // The floor of 1 avoids dividing by zero for an empty brain.
    const double n = total >= 2 ? static_cast<double>(total) : 1.0;
    const auto count = static_cast<std::int64_t>(reached.size());
    std::int64_t untested = 0, unverified = 0;
    for (const TarvikReach& reach : reached) {
        const TarvikComponent* component = brain.component(reach.componentID);
        // An id without a component in the brain counts as untested; only the component's own test
        // list is looked at, not the edges of kind tests.
        if (!component || component->tests.empty())
            ++untested;
        if (reach.state != TarvikBrainState::verified)
            ++unverified;
    }
    const double scale = std::max(n * 0.25, 3.0);
    const double scores[] = {std::min(1.0, 2.0 * static_cast<double>(count) / n),
                             std::min(1.0, static_cast<double>(untested) / scale),
                             std::min(1.0, static_cast<double>(unverified) / scale)};
    // The index is cast to a Factor below, so the scores must stay in the order of that enum. On a
    // tie the earlier factor wins.
    std::size_t dominant = 0;
    for (std::size_t factor = 1; factor < std::size(scores); ++factor)
        if (scores[factor] > scores[dominant])
            dominant = factor;
    const double highest = scores[dominant];
    const auto level = highest >= 0.5   ? TarvikRisk::Level::high
                       : highest >= 0.2 ? TarvikRisk::Level::medium
                                        : TarvikRisk::Level::low;
    return {level, static_cast<TarvikRisk::Factor>(dominant), count, total, untested, unverified};
}

} // namespace

std::vector<std::string> TarvikImpact::reachedIDs() const
{
    std::vector<std::string> ids;
    for (const TarvikReach& reach : reached)
        ids.push_back(reach.componentID);
    return ids;
}

// Returns a number of components, not a fraction.
std::int64_t TarvikImpact::unverifiedShare() const
{
    return std::count_if(reached.begin(), reached.end(),
                         [](const TarvikReach& reach) { return reach.state != TarvikBrainState::verified; });
}

TarvikPrediction TarvikImpact::prediction() const
{
    return {static_cast<std::int64_t>(reached.size()), static_cast<std::int64_t>(tests.size()),
            std::string(tarvik::rawName(risk.level))};
}

TarvikImpact TarvikImpactAnalyser::analyse(std::string intent, const std::vector<std::string>& entry,
                                           std::vector<std::string> unresolved, const TarvikBrain& brain,
                                           const TarvikFileView& current)
{
    const auto states = brain.states(current);
    std::set<std::string> known;
    for (const TarvikComponent& component : brain.components)
        known.insert(component.id);
    // Ids the brain does not know join the caller's unresolved list instead of starting a walk.
    std::vector<std::string> knownEntry;
    for (const std::string& id : entry) {
        if (known.contains(id))
            knownEntry.push_back(id);
        else
            unresolved.push_back(id);
    }
    auto reached = walk(knownEntry, brain, states);
    std::set<std::string> reachedSet;
    for (const TarvikReach& reach : reached)
        reachedSet.insert(reach.componentID);
    // The reached list is left empty here and moved in afterwards: braces initialise from left to
    // right, so moving it in at this point would leave risk() an emptied vector.
    TarvikImpact impact{std::move(intent),        std::move(knownEntry),        std::move(unresolved), {},
                        tests(reachedSet, brain), decisions(reachedSet, brain), risk(reached, brain)};
    impact.reached = std::move(reached);
    return impact;
}
