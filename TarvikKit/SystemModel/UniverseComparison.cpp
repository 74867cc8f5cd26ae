/*
 * Scores a universe's brain on seven axes, finds which universe leads on an axis, and words the
 * differences between two scores. The axes are mostly plain counts over the brain; the blast
 * radius numbers every id through DependentsIndex and then runs one breadth-first walk per
 * component. Leading and explaining read only finished scores and look axes up by id, so the id
 * strings given in score are the keys a caller has to use. Nothing is kept between calls.
 */
#include "TarvikKit/SystemModel/UniverseComparison.hpp"

#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The components and edge ends as small numbers, with who depends on each: built once, so that
// the walk from every component reads the edges only through it.
struct DependentsIndex {
    // Indexed by id number: entry n lists the nodes with an edge to n. Parallel edges leave
    // repeated entries here, which the walk's visited marks absorb.
    std::vector<std::vector<std::uint32_t>> dependents;
    // One entry per component, in brain order. An id that only an edge mentions gets a number but
    // no entry here, so walks can pass through it but never start from it.
    std::vector<std::uint32_t> componentNodes;

    explicit DependentsIndex(const TarvikBrain& brain)
    {
        // The keys are views into the brain's own strings. The map lives only as long as this
        // constructor, so the finished index holds plain numbers and no longer needs the brain.
        std::unordered_map<std::string_view, std::uint32_t> numbers;
        numbers.reserve(brain.components.size() + brain.edges.size());
        const auto number = [&](std::string_view id) {
            // The size is read before the insertion, so a new id gets the next free number, 0 for
            // the first; a known id keeps the number it already has. Each new number also adds one
            // list, which keeps dependents exactly as long as the count of numbers.
            const auto [found, added] = numbers.emplace(id, static_cast<std::uint32_t>(numbers.size()));
            if (added)
                dependents.emplace_back();
            return found->second;
        };
        // Components come first, so with distinct ids they take the numbers 0 to n-1 and ids known
        // only from edges follow.
        for (const TarvikComponent& component : brain.components)
            componentNodes.push_back(number(component.id));
        for (const TarvikEdge& edge : brain.edges)
            if (edge.from != edge.to) {
                // Both numbered before the list is touched: numbering a new id grows the lists.
                const auto to = number(edge.to), from = number(edge.from);
                // An edge says that `from` depends on `to`, so changing `to` affects `from`.
                // Self-edges can be skipped because a walk counts its own start anyway.
                dependents[to].push_back(from);
            }
    }
};

// How many ids the backward walk from `start` reaches, `start` included: what the impact
// analysis would list as reached for that one entry.
std::size_t reachedFrom(std::uint32_t start, const DependentsIndex& index, std::vector<std::uint32_t>& seenIn,
                        std::uint32_t walk, std::vector<std::uint32_t>& queue)
{
    // The caller lends the same queue to each walk, so its storage is reused rather than allocated
    // again per component.
    queue.clear();
    queue.push_back(start);
    // A node counts as visited when its entry equals the current walk number. Marks of earlier
    // walks simply stop matching, so the array needs no clearing, provided each walk has its own
    // number.
    seenIn[start] = walk;
    // Goes by index because push_back inside the loop may move the queue's storage, which would
    // invalidate iterators.
    for (std::size_t next = 0; next < queue.size(); ++next)
        for (const std::uint32_t dependent : index.dependents[queue[next]])
            if (seenIn[dependent] != walk) {
                // Marked when queued, not when taken out, so a node reached over two paths or
                // round a cycle enters the queue once.
                seenIn[dependent] = walk;
                queue.push_back(dependent);
            }
    // Entries are never removed from the queue, so its length is the number of distinct nodes
    // reached.
    return queue.size();
}

TarvikUniverseAxis axis(std::string id, std::string name, TarvikMeasure measure, bool lowerIsBetter)
{
    return {std::move(id), std::move(name), std::move(measure), lowerIsBetter};
}

// NaN ranks below every number, so it is never ahead.
bool better(double a, double b, bool lowerIsBetter)
{
    // Two NaNs count as equal. The sort in leader needs a strict weak ordering, and a bare < or >
    // would break it by making NaN equivalent to every number.
    if (std::isnan(a) || std::isnan(b))
        return !std::isnan(a) && std::isnan(b);
    return lowerIsBetter ? a < b : a > b;
}

} // namespace

TarvikUniverseScore::TarvikUniverseScore(const TarvikUniverse& of, std::vector<TarvikUniverseAxis> axes)
    : id(of.id), universe(of.name), axes(std::move(axes))
{}

TarvikUniverseScore::TarvikUniverseScore(std::string id, std::string universe, std::vector<TarvikUniverseAxis> axes)
    : id(std::move(id)), universe(std::move(universe)), axes(std::move(axes))
{}

// Returns the first axis with the id, or null when there is none. The pointer leads into this
// score's own vector, so it is good only while the score lives and its axes are not changed.
const TarvikUniverseAxis* TarvikUniverseScore::axis(std::string_view axisID) const
{
    const auto found = std::find_if(axes.begin(), axes.end(),
                                    [&](const TarvikUniverseAxis& each) { return each.id == axisID; });
    return found == axes.end() ? nullptr : &*found;
}

// Averages the reach of every component. With A depending on B and B on C, changing A reaches 1, B
// reaches 2 and C reaches 3, so the result is 6 / 3 = 2. Edge ends that are not components add to
// the reach but not to the divisor.
TarvikMeasure TarvikUniverseComparison::blastRadius(const TarvikBrain& of)
{
    // Without this the average below would divide zero by zero.
    if (of.components.empty())
        return TarvikMeasure::counted(0, "nothing to change");
    const DependentsIndex index(of);
    // Sized by every numbered id, not just the components, since walks also visit ids known only
    // from edges. Zero means never visited, which is why the walk numbers start at 1.
    std::vector<std::uint32_t> seenIn(index.dependents.size(), 0), queue;
    std::size_t sum = 0;
    std::uint32_t walk = 0;
    for (const std::uint32_t start : index.componentNodes)
        sum += reachedFrom(start, index, seenIn, ++walk, queue);
    const auto count = of.components.size();
    return TarvikMeasure::derived(static_cast<double>(sum) / static_cast<double>(count),
                                  "parts reached on average by changing one of " + std::to_string(count));
}

TarvikUniverseScore TarvikUniverseComparison::score(const TarvikUniverse& universe)
{
    const TarvikBrain& brain = universe.brain;
    const auto components = static_cast<long long>(brain.components.size());
    const auto edges = static_cast<long long>(brain.edges.size());
    const auto countOf = [&](auto&& test) {
        return static_cast<long long>(std::count_if(brain.components.begin(), brain.components.end(), test));
    };
    // Every recorded edge counts, self-edges and repeats included: 6 edges over 4 components give
    // 1.5. An empty brain gets a counted 0 instead of a division by zero.
    const TarvikMeasure coupling = components == 0 ? TarvikMeasure::counted(0, "no components to connect")
                                                   : TarvikMeasure::derived(
                                                         static_cast<double>(edges) / static_cast<double>(components),
                                                         "dependencies \u00f7 components (" + std::to_string(edges) +
                                                             " \u00f7 " + std::to_string(components) + ")");
    // The last argument of each axis says whether lower is better; only decisions and constraints
    // favour the higher value. The first is the id that leader and explain match on.
    return {universe,
            {axis("parts", "Parts", TarvikMeasure::counted(components, "components in this universe"), true),
             axis("coupling", "Coupling", coupling, true),
             axis("untested", "Untested",
                  TarvikMeasure::counted(countOf([](const TarvikComponent& each) { return each.tests.empty(); }),
                                         "components with no test named"),
                  true),
             axis("decided", "Decided",
                  TarvikMeasure::counted(static_cast<long long>(brain.decisions.size()), "decisions on record"), false),
             axis("constraints", "Constraints",
                  TarvikMeasure::counted(static_cast<long long>(brain.constraints.size()),
                                         "rules this universe holds itself to"),
                  false),
             axis("outside", "Outside",
                  TarvikMeasure::counted(
                      countOf([](const TarvikComponent& each) { return each.kind == TarvikComponentKind::external; }),
                      "services this universe depends on and does not own"),
                  true),
             axis("blast", "Blast radius", blastRadius(brain), true)}};
}

std::vector<TarvikUniverseScore> TarvikUniverseComparison::compare(const std::vector<TarvikUniverse>& universes)
{
    std::vector<TarvikUniverseScore> scores;
    scores.reserve(universes.size());
    for (const TarvikUniverse& universe : universes)
        scores.push_back(score(universe));
    return scores;
}

std::optional<TarvikUniverseComparison::Leader> TarvikUniverseComparison::leader(
    std::string_view on, const std::vector<TarvikUniverseScore>& among)
{
    // Points into `among` to avoid copying; the result copies the name, so it does not depend on
    // that vector afterwards.
    std::vector<std::pair<const std::string*, const TarvikUniverseAxis*>> candidates;
    for (const TarvikUniverseScore& score : among)
        if (const TarvikUniverseAxis* found = score.axis(on))
            candidates.emplace_back(&score.universe, found);
    // A lead needs someone to lead over, so a single score with this axis gives no leader.
    if (candidates.size() < 2)
        return std::nullopt;
    // The first candidate's direction is used for all of them, which relies on scores agreeing on
    // it for a given axis id.
    const bool lowerIsBetter = candidates.front().second->lowerIsBetter;
    std::stable_sort(candidates.begin(), candidates.end(), [lowerIsBetter](const auto& a, const auto& b) {
        return better(a.second->measure.value, b.second->measure.value, lowerIsBetter);
    });
    // The gap between the best two: for 5, 2 and 3 with lower better, the order becomes 2, 3, 5
    // and the margin is 1.
    const double margin = std::fabs(candidates[0].second->measure.value - candidates[1].second->measure.value);
    // NaN values sort last, so a NaN margin arises when fewer than two candidates have a real
    // number, or when the top two are the same infinity.
    if (margin == 0 || std::isnan(margin))
        return std::nullopt;
    return Leader{*candidates[0].first, margin};
}

std::vector<std::string> TarvikUniverseComparison::explain(const TarvikUniverseScore& score,
                                                           const TarvikUniverseScore& against)
{
    std::vector<std::string> sentences;
    for (const TarvikUniverseAxis& mine : score.axes) {
        const TarvikUniverseAxis* theirs = against.axis(mine.id);
        // An axis the other score lacks is passed over, and so is a difference of up to 0.0001,
        // which is treated as equal. The leader's tie check is stricter and accepts only an exact
        // zero.
        if (!theirs || std::fabs(mine.measure.value - theirs->measure.value) <= 0.0001)
            continue;
        const bool ahead = mine.lowerIsBetter ? mine.measure.value < theirs->measure.value
                                              : mine.measure.value > theirs->measure.value;
        // The basis quoted is that of `score`; the other side contributes only its value.
        sentences.push_back(score.universe + " is " + (ahead ? "ahead on" : "behind on") + " " +
                            tarvik::text::lowercased(mine.name) + ": " + mine.measure.text("", 2) + " against " +
                            theirs->measure.text("", 2) + " \u2014 " + mine.measure.basis + ".");
    }
    return sentences;
}
