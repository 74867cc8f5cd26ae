/*
 * Compares saved brains over time and sets predictions against what really changed. compare
 * reports differences in ids, dependencies, decisions and agents, while changed also looks inside
 * components; check joins the ids an impact reached with the result of changed, and
 * TarvikPredictionCheck derives hits, misses and recall from those two sets. Nothing is kept
 * between calls, and state does its own search, so snapshots need not be put through ordered
 * first.
 */
#include "TarvikKit/SystemModel/TimeMachine.hpp"

#include "TarvikKit/SystemModel/AscendingOrder.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

using IdSet = std::unordered_set<std::string>;

// A brain read from a document may repeat an id; its first component stands for it.
std::unordered_map<std::string_view, const TarvikComponent*> firstByID(const TarvikBrain& brain)
{
    // Keys are views of the ids inside the brain, so the index must not outlive it. emplace leaves
    // an existing entry alone, which is what keeps the first component.
    std::unordered_map<std::string_view, const TarvikComponent*> index;
    index.reserve(brain.components.size());
    for (const TarvikComponent& component : brain.components)
        index.emplace(component.id, &component);
    return index;
}

IdSet componentIDs(const TarvikBrain& brain)
{
    IdSet ids;
    for (const TarvikComponent& component : brain.components)
        ids.insert(component.id);
    return ids;
}

// The kind of an edge is not part of the key. Parallel edges count once, and a dependency that
// goes from calls to reads between the same two components is neither added nor removed.
IdSet dependencyKeys(const TarvikBrain& brain)
{
    IdSet keys;
    for (const TarvikEdge& edge : brain.edges)
        keys.insert(edge.from + "\u2192" + edge.to);
    return keys;
}

// The members of `of` missing from `in`, in ascending order.
template <class Set>
std::vector<std::string> missingFrom(const Set& of, const Set& in)
{
    // The sort gives a fixed result even for unordered sets, whose own order is unspecified.
    std::vector<std::string> result;
    for (const std::string& each : of)
        if (!in.contains(each))
            result.push_back(each);
    TarvikAscendingOrder::sort(result);
    return result;
}

template <class Set>
std::int64_t countMissing(const Set& of, const Set& in)
{
    return std::count_if(of.begin(), of.end(), [&](const std::string& each) { return !in.contains(each); });
}

} // namespace

// Covers what compare records. An edit inside a component, such as a new summary, leaves this
// true; changed is the function that reports it.
bool TarvikSystemEvolution::isUnchanged() const
{
    return addedComponents.empty() && removedComponents.empty() && addedAgents.empty() && removedAgents.empty() &&
           decisions.empty() && addedDependencies == 0 && removedDependencies == 0;
}

std::int64_t TarvikSystemEvolution::netComponents() const
{
    // Both sizes are cast before subtracting because they are unsigned: 1 added and 3 removed must
    // give -2, not wrap round to a huge number.
    return static_cast<std::int64_t>(addedComponents.size()) - static_cast<std::int64_t>(removedComponents.size());
}

std::vector<std::string> TarvikPredictionCheck::hit() const
{
    std::vector<std::string> result;
    for (const std::string& id : predicted)
        if (actual.contains(id))
            result.push_back(id);
    TarvikAscendingOrder::sort(result);
    return result;
}

// With predicted {a, b} and actual {b, c}, hit gives b, missed gives c and overreach gives a.
// missed and overreach differ only in the order of the arguments.
std::vector<std::string> TarvikPredictionCheck::missed() const
{
    return missingFrom(actual, predicted);
}

std::vector<std::string> TarvikPredictionCheck::overreach() const
{
    return missingFrom(predicted, actual);
}

TarvikMeasure TarvikPredictionCheck::recall() const
{
    // Avoids dividing by zero when nothing changed, and agrees with wasComplete, which is true in
    // that case as well.
    if (actual.empty())
        return TarvikMeasure::measured(1, "nothing changed, so nothing was missed");
    // Overreach does not lower the figure: predicting {a, b} when {b, c} changed gives 1 of 2, and
    // predicting ten more unchanged parts would still give 1 of 2.
    const auto hits = hit().size();
    return TarvikMeasure::measured(static_cast<double>(hits) / static_cast<double>(actual.size()),
                                   std::to_string(hits) + " of " + std::to_string(actual.size()) +
                                       " changed parts were predicted");
}

bool TarvikPredictionCheck::wasComplete() const
{
    return missed().empty();
}

std::vector<TarvikSnapshot> TarvikTimeMachine::ordered(std::vector<TarvikSnapshot> snapshots)
{
    // Upper-case hexadecimal sorts as its bytes, so the ids' text order is their byte order.
    std::stable_sort(snapshots.begin(), snapshots.end(), [](const TarvikSnapshot& a, const TarvikSnapshot& b) {
        if (a.takenAt != b.takenAt)
            return a.takenAt < b.takenAt;
        return a.id < b.id;
    });
    return snapshots;
}

std::optional<TarvikSnapshot> TarvikTimeMachine::state(tarvik::Date date, const std::vector<TarvikSnapshot>& snapshots)
{
    // One pass instead of a sort. On equal times the greater id wins, and on equal ids the later
    // entry, so the choice matches the last snapshot ordered would place at or before the date. If
    // all are later than the date, the result is empty.
    const TarvikSnapshot* latest = nullptr;
    for (const TarvikSnapshot& snapshot : snapshots)
        if (snapshot.takenAt <= date && (!latest || latest->takenAt < snapshot.takenAt ||
                                         (latest->takenAt == snapshot.takenAt && !(snapshot.id < latest->id))))
            latest = &snapshot;
    return latest ? std::optional(*latest) : std::nullopt;
}

TarvikSystemEvolution TarvikTimeMachine::compare(const TarvikSnapshot& from, const TarvikSnapshot& to)
{
    // Copies both snapshots whole, so the evolution stays valid after the arguments are gone.
    TarvikSystemEvolution evolution{from, to};
    const IdSet fromIDs = componentIDs(from.brain), toIDs = componentIDs(to.brain);
    evolution.addedComponents = missingFrom(toIDs, fromIDs);
    evolution.removedComponents = missingFrom(fromIDs, toIDs);
    const IdSet fromKeys = dependencyKeys(from.brain), toKeys = dependencyKeys(to.brain);
    evolution.addedDependencies = countMissing(toKeys, fromKeys);
    evolution.removedDependencies = countMissing(fromKeys, toKeys);
    // Decisions are matched by id alone, so one reworded under the same id is not reported as new.
    IdSet known;
    for (const TarvikDecision& decision : from.brain.decisions)
        known.insert(decision.id);
    for (const TarvikDecision& decision : to.brain.decisions)
        if (!known.contains(decision.id))
            evolution.decisions.push_back(decision);
    const IdSet fromAgents(from.agents.begin(), from.agents.end()), toAgents(to.agents.begin(), to.agents.end());
    evolution.addedAgents = missingFrom(toAgents, fromAgents);
    evolution.removedAgents = missingFrom(fromAgents, toAgents);
    return evolution;
}

std::set<std::string> TarvikTimeMachine::changed(const TarvikSnapshot& from, const TarvikSnapshot& to)
{
    const auto before = firstByID(from.brain), after = firstByID(to.brain);
    // Owns its strings, unlike the two indexes. emplace is needed because a string_view does not
    // convert to std::string implicitly.
    std::set<std::string> result;
    // Finds added and edited components. The name is not compared, so a rename under the same id
    // does not count, while paths or tests listed in a different order do.
    for (const auto& [id, component] : after) {
        const auto found = before.find(id);
        if (found == before.end() || found->second->kind != component->kind ||
            found->second->summary != component->summary || found->second->paths != component->paths ||
            found->second->tests != component->tests)
            result.emplace(id);
    }
    // The loop above sees only ids present afterwards, so removed components need this second
    // pass.
    for (const auto& [id, component] : before)
        if (!after.contains(id))
            result.emplace(id);
    return result;
}

TarvikPredictionCheck TarvikTimeMachine::check(const TarvikImpact& predicted, const TarvikSnapshot& from,
                                               const TarvikSnapshot& to)
{
    // Being a set, it counts a component once however often it was reached, and it can be compared
    // directly with the result of changed.
    std::set<std::string> reached;
    for (const TarvikReach& reach : predicted.reached)
        reached.insert(reach.componentID);
    return {predicted.intent, std::move(reached), changed(from, to)};
}

std::vector<TarvikDecision> TarvikTimeMachine::why(const std::string& componentID, const TarvikSnapshot& snapshot)
{
    std::vector<TarvikDecision> result;
    for (const TarvikDecision& decision : snapshot.brain.decisions)
        if (std::find(decision.components.begin(), decision.components.end(), componentID) != decision.components.end())
            result.push_back(decision);
    // Decisions of the same date stay in brain order.
    std::stable_sort(result.begin(), result.end(),
                     [](const TarvikDecision& a, const TarvikDecision& b) { return a.date > b.date; });
    return result;
}
