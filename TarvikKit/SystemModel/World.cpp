/*
 * Sorts a brain's components into regions by kind, gathers the recorded facts of one region, and
 * has the impact analyser judge a removal. A region carries only component ids, so facts looks the
 * components up again and should be given the brain the region came from. Its risk level comes
 * from those components and the number of distinct outside ids that depend on them.
 */
#include "TarvikKit/SystemModel/World.hpp"

#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <map>
#include <unordered_set>

std::vector<TarvikWorldGroup> TarvikWorld::groups(const TarvikBrain& brain)
{
    // The kinds' names are plain ASCII, so the map's byte order is their text order.
    std::map<std::string_view, std::vector<const TarvikComponent*>> byKind;
    // The map holds pointers into the brain's vector, so sorting below moves pointers and leaves
    // the brain's own order alone.
    for (const TarvikComponent& component : brain.components)
        byKind[tarvik::rawName(component.kind)].push_back(&component);
    std::vector<TarvikWorldGroup> result;
    for (auto& [kind, components] : byKind) {
        std::stable_sort(components.begin(), components.end(), [](const TarvikComponent* a, const TarvikComponent* b) {
            return TarvikAscendingOrder::less(a->id, b->id);
        });
        TarvikWorldGroup group{std::string(kind), std::string(kind), {}, {}};
        std::size_t summaries = 0;
        for (const TarvikComponent* component : components) {
            group.componentIDs.push_back(component->id);
            // Keeps the first summary found but goes on counting, so that a second one can void
            // it: "", "A", "B" ends with a count of 2 and an empty purpose.
            if (!component->summary.empty() && ++summaries == 1)
                group.purpose = component->summary;
        }
        if (summaries != 1)
            group.purpose.clear();
        result.push_back(std::move(group));
    }
    return result;
}

TarvikWorldFacts TarvikWorld::facts(const TarvikWorldGroup& group, const TarvikBrain& brain)
{
    const std::unordered_set<std::string_view> members(group.componentIDs.begin(), group.componentIDs.end());
    std::vector<TarvikComponent> components;
    for (const TarvikComponent& component : brain.components)
        if (members.contains(component.id))
            components.push_back(component);
    std::unordered_set<std::string> dependencies, dependents;
    for (const TarvikEdge& edge : brain.edges) {
        // Edges wholly inside or wholly outside the region say nothing about its border. The sets
        // keep each outside id once, however many edges lead to it.
        const bool fromInside = members.contains(edge.from), toInside = members.contains(edge.to);
        if (fromInside && !toInside)
            dependencies.insert(edge.to);
        else if (!fromInside && toInside)
            dependents.insert(edge.from);
    }
    std::size_t tests = 0;
    std::unordered_set<std::string> decisions;
    for (const TarvikComponent& component : components) {
        // Tests are summed, so one named by two components counts twice, while a shared decision
        // is listed once.
        tests += component.tests.size();
        decisions.insert(component.decisions.begin(), component.decisions.end());
    }
    const TarvikWorldRisk level = risk(components, dependents.size());
    return {TarvikMeasure::counted(static_cast<long long>(components.size()), "components recorded in this region"),
            TarvikAscendingOrder::sorted(dependencies),
            TarvikAscendingOrder::sorted(dependents),
            TarvikMeasure::counted(static_cast<long long>(tests), "tests named by these components"),
            TarvikAscendingOrder::sorted(decisions),
            level,
            brain.updatedAt};
}

TarvikImpact TarvikWorld::removal(const std::vector<std::string>& ids, const TarvikBrain& brain)
{
    return TarvikImpactAnalyser::analyse("Remove " + tarvik::text::joined(ids, ", "), ids, {}, brain,
                                         TarvikFileView::unknown());
}

TarvikWorldRisk TarvikWorld::risk(const std::vector<TarvikComponent>& components, std::size_t dependents)
{
    // Also keeps the share below from dividing by zero.
    if (components.empty())
        return TarvikWorldRisk::low;
    const auto untested = std::count_if(components.begin(), components.end(),
                                        [](const TarvikComponent& component) { return component.tests.empty(); });
    // Exactly half is not enough: 2 untested of 4 gives 0.5 and no step, 3 of 4 gives 0.75 and one
    // step.
    const bool mostlyUntested = static_cast<double>(untested) / static_cast<double>(components.size()) > 0.5;
    // The sum of 0, 1 or 2 is cast straight to low, medium or high, so it depends on the
    // declaration order of the enum. Five dependents add nothing, six add a step.
    return static_cast<TarvikWorldRisk>((mostlyUntested ? 1 : 0) + (dependents > 5 ? 1 : 0));
}
