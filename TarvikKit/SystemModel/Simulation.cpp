/*
 * Answers three what-if questions about a brain without changing it. failure takes the components
 * reached from a lost one out of the impact analyser and picks those without tests; underLoad adds
 * up weighted edges per target and turns the heaviest into estimates; reconcile pairs predicted
 * measures with actual ones by key. The three share no state and can be called in any order.
 */
#include "TarvikKit/SystemModel/Simulation.hpp"

#include "TarvikKit/SystemModel/AscendingOrder.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr std::size_t pressurePointLimit = 8;
// Used both as the model's assumption and inside the explanation of each estimate, so the two
// texts stay the same.
constexpr const char* loadAssumption = "one user action, weighted by how each dependency is used";

// The share of one user action an edge passes on to the component it points at.
double loadWeight(TarvikEdgeKind kind)
{
    // There is no default case, so compilers can warn when a new kind is not handled; the return
    // after the switch covers values outside the enumeration.
    switch (kind) {
    case TarvikEdgeKind::depends: return 0.6;
    case TarvikEdgeKind::calls: return 1.0;
    case TarvikEdgeKind::reads: return 1.0;
    case TarvikEdgeKind::writes: return 0.4;
    case TarvikEdgeKind::implements: return 0.0;
    case TarvikEdgeKind::tests: return 0.0;
    case TarvikEdgeKind::configures: return 0.05;
    }
    return 0.0;
}

// Leaves out exactly the kinds whose load weight is 0. Keep the two functions in step: a kind with
// a weight but not counted here could give a loaded component with zero readers.
bool countsAsReader(TarvikEdgeKind kind)
{
    return kind != TarvikEdgeKind::implements && kind != TarvikEdgeKind::tests;
}

} // namespace

TarvikFailureReport TarvikSimulation::failure(const std::string& of, const TarvikBrain& in)
{
    TarvikImpact impact = TarvikImpactAnalyser::analyse(of + " unavailable", {of}, {}, in, TarvikFileView::unknown());
    // A brain read from a document may repeat an id; its first component stands for it.
    std::unordered_map<std::string_view, const TarvikComponent*> byID;
    for (const TarvikComponent& component : in.components)
        byID.emplace(component.id, &component);
    // A reached id without a component in the brain is skipped, since nothing is known about its
    // tests. The origin is among the reached, so it is listed too if it has none.
    std::vector<std::string> untested;
    for (const TarvikReach& reach : impact.reached)
        if (const auto found = byID.find(reach.componentID); found != byID.end() && found->second->tests.empty())
            untested.push_back(reach.componentID);
    TarvikAscendingOrder::sort(untested);
    return {of, std::move(impact.reached), std::move(untested)};
}

TarvikLoadModel TarvikSimulation::underLoad(std::int64_t users, const TarvikBrain& in)
{
    // Sums per target id: a calls edge and a writes edge into one component give a weight of 1.0 +
    // 0.4 = 1.4 and a reader count of 2.
    std::unordered_map<std::string, double> weights;
    std::unordered_map<std::string, std::int64_t> fanIn;
    for (const TarvikEdge& edge : in.edges) {
        weights[edge.to] += loadWeight(edge.kind);
        if (countsAsReader(edge.kind))
            ++fanIn[edge.to];
    }
    std::vector<std::pair<std::string, double>> loaded;
    // Targets reached only by implements or tests edges have weight 0 and drop out here.
    for (auto& [id, weight] : weights)
        if (weight > 0)
            loaded.emplace_back(id, weight);
    // The map has no defined order, so ties are settled by id; otherwise the cut below could keep
    // different components from run to run.
    std::sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return TarvikAscendingOrder::less(a.first, b.first);
    });
    if (loaded.size() > pressurePointLimit)
        loaded.resize(pressurePointLimit);

    const auto n = static_cast<double>(users);
    TarvikLoadModel model{users, {}, loadAssumption};
    for (const auto& [id, weight] : loaded) {
        const std::int64_t readers = fanIn[id];
        // With 1000 users and a weight of 1.4 this is 1400 arrivals, with half of that, 700,
        // passed as the second figure. fabs keeps that half from going negative when users is
        // negative. The text rounds the weight to one decimal; the arrivals use it in full.
        const double arrivals = n * weight;
        model.points.push_back(
            {id, id, TarvikMeasure::counted(readers, "components use " + id),
             TarvikMeasure::estimated(arrivals, std::fabs(arrivals * 0.5),
                                      std::to_string(users) + " users \u00d7 " + tarvikFixed(weight, 1) + " weighted " +
                                          (readers == 1 ? "reader" : "readers") + ", assuming " + loadAssumption)});
    }
    return model;
}

std::vector<TarvikReconciliation> TarvikSimulation::reconcile(const std::map<std::string, TarvikMeasure>& predicted,
                                                              const std::map<std::string, TarvikMeasure>& actual)
{
    // Keys found in only one map are dropped, which is also why the at calls below cannot throw.
    std::vector<std::string> keys;
    for (const auto& [key, measure] : predicted)
        if (actual.contains(key))
            keys.push_back(key);
    TarvikAscendingOrder::sort(keys);
    std::vector<TarvikReconciliation> result;
    for (const std::string& key : keys)
        result.push_back({key, key, predicted.at(key), actual.at(key)});
    return result;
}
