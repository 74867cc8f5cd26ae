/*
 * Turns a brain and a list of recorded uses into living parts: six lists of text per component,
 * where an empty list is replaced by a sentence naming the gap. Both entry points build a
 * LivingIndex first and hand it to livingPart, which assembles the views; part does so for one
 * component, while drift shares one index across the whole brain and then ranks the results by
 * coverage. The index keeps pointers into the brain and lists that run parallel to the constraints
 * and the recorded uses, so it has to be used with the same two arguments it was built from,
 * unchanged.
 */
#include "TarvikKit/SystemModel/LivingModel.hpp"

#include "TarvikKit/Brain/Words.hpp"
#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// What one call needs of the brain, gathered once so that each part reads it without scanning the
// edges again: a brain's parts are built together, and a scan per part would grow with the
// square of the brain.
struct LivingIndex {
    std::unordered_map<std::string, std::vector<std::string>> dependencies; // from → to, one per edge
    // A set, so a component with two edges to the same target counts as one user and its name is
    // not repeated in the design view.
    std::unordered_map<std::string, std::set<std::string>> users;           // to → from, self edges left out
    // Holds a list because ids can repeat: two ui components under one id both contribute their
    // names.
    std::unordered_map<std::string, std::vector<std::string>> uiNames;      // id → names of ui components
    std::unordered_map<std::string, std::vector<const TarvikDecision*>> decisions;
    std::vector<std::string> statements; // lower-cased, in brain order
    std::vector<std::string> targets;    // lower-cased, in the given order
    std::optional<tarvik::DateFormat> dateFormat;

    LivingIndex(const TarvikBrain& brain, const std::vector<TarvikLivingModel::Exercise>& exercised)
    {
        for (const TarvikEdge& edge : brain.edges) {
            dependencies[edge.from].push_back(edge.to);
            if (edge.from != edge.to)
                users[edge.to].insert(edge.from);
        }
        for (const TarvikComponent& component : brain.components)
            if (component.kind == TarvikComponentKind::ui)
                uiNames[component.id].push_back(component.name);
        for (const TarvikDecision& decision : brain.decisions) {
            // The set drops repeats, so a decision that names the same component twice is still
            // listed once for it.
            const std::set<std::string> concerned(decision.components.begin(), decision.components.end());
            for (const std::string& id : concerned)
                decisions[id].push_back(&decision);
        }
        for (const TarvikConstraint& constraint : brain.constraints)
            statements.push_back(tarvik::text::lowercased(constraint.statement));
        for (const TarvikLivingModel::Exercise& exercise : exercised)
            targets.push_back(tarvik::text::lowercased(exercise.target));
        // The format is built only when there are uses to date. livingPart dereferences it without
        // a check, which holds because its runtime loop has nothing to walk when the list is
        // empty.
        if (!exercised.empty())
            dateFormat = tarvik::DateFormat::skeleton("yMMMdjmm");
    }
};

template <class Map>
const typename Map::mapped_type* lookUp(const Map& map, const std::string& key)
{
    // Uses find because operator[] would insert missing keys and cannot be called on a const map.
    // The pointer returned stays good only while the map keeps that entry; null means nothing was
    // recorded under the key.
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

TarvikLivingPart livingPart(const TarvikComponent& component, const TarvikBrain& brain,
                            const std::vector<TarvikLivingModel::Exercise>& exercised, const LivingIndex& index)
{
    const std::string& id = component.id;
    const std::string name = tarvik::text::lowercased(component.name);

    std::vector<std::string> product;
    if (!component.summary.empty())
        product.push_back(component.summary);
    if (const auto* decisions = lookUp(index.decisions, id)) {
        // Sorts a copy of the pointers, since the index is const and serves other parts too.
        // Decisions of the same date keep their brain order because the sort is stable.
        std::vector<const TarvikDecision*> newestFirst = *decisions;
        std::stable_sort(
            newestFirst.begin(), newestFirst.end(),
            [](const TarvikDecision* left, const TarvikDecision* right) { return left->date > right->date; });
        for (const TarvikDecision* decision : newestFirst)
            product.push_back("Decision: " + decision->title + " \u2014 " + decision->why);
    }

    // Walks edges backwards: from this component to those pointing at it, keeping the names of the
    // ui ones. Users of another kind add nothing, so a part used only by them still shows the gap
    // sentence.
    std::vector<std::string> design;
    if (const auto* users = lookUp(index.users, id))
        for (const std::string& user : *users)
            if (const auto* names = lookUp(index.uiNames, user))
                design.insert(design.end(), names->begin(), names->end());
    TarvikAscendingOrder::sort(design);

    std::vector<std::string> system;
    // These are the ids edges point at, not component names. Two edges to one target list it
    // twice, and an edge from the component to itself appears here although the users index leaves
    // it out.
    if (const auto* targets = lookUp(index.dependencies, id))
        system = *targets;
    // Sorted before the rules are appended, so dependencies come first in ascending order and the
    // rules follow in brain order.
    TarvikAscendingOrder::sort(system);
    for (std::size_t at = 0; at < brain.constraints.size(); ++at)
        if (TarvikWords::contains(index.statements[at], name))
            system.push_back("Rule: " + brain.constraints[at].statement);

    // Collects positions rather than copies, because each position leads to both the lower-cased
    // target for matching and the original record for display. The match is tried both ways round,
    // so either the name or the target may be the longer text.
    std::vector<std::size_t> worked;
    for (std::size_t at = 0; at < exercised.size(); ++at)
        if (TarvikWords::contains(name, index.targets[at]) || TarvikWords::contains(index.targets[at], name))
            worked.push_back(at);
    // Latest use first; uses at the same moment keep the order they were given in.
    std::stable_sort(worked.begin(), worked.end(),
                     [&](std::size_t left, std::size_t right) { return exercised[left].at > exercised[right].at; });
    std::vector<std::string> runtime;
    for (const std::size_t at : worked) {
        const TarvikLivingModel::Exercise& exercise = exercised[at];
        runtime.push_back(exercise.by + " worked \u201C" + exercise.target + "\u201D \u2014 " +
                          index.dateFormat->string(exercise.at));
    }

    using Facet = TarvikFacet;
    // The views follow the order of tarvikFacetWalk, and all six are created even when empty. That
    // makes six the denominator of coverage: a component with just a summary and one path has 2 of
    // 6 views recorded.
    return {id,
            component.name,
            {{Facet::product, std::move(product), "No one has said what this is for."},
             {Facet::design, std::move(design), "No screen uses this yet."},
             {Facet::system, std::move(system), "Nothing recorded that this depends on."},
             {Facet::code, component.paths,
              "No file is linked to this part \u2014 it exists in the model and not on disk."},
             {Facet::tests, component.tests, "Nothing checks this."},
             {Facet::runtime, std::move(runtime), "Nobody has worked this yet \u2014 not you, and no agent."}}};
}

std::size_t recorded(const TarvikLivingPart& part)
{
    return static_cast<std::size_t>(std::count_if(part.facets.begin(), part.facets.end(),
                                                  [](const TarvikFacetView& view) { return view.isPresent(); }));
}

} // namespace

TarvikFacetView::TarvikFacetView(TarvikFacet facet, std::vector<std::string> entries,
                                 std::optional<std::string> absence)
    : id(tarvik::rawName(facet)), facet(facet), entries(std::move(entries))
{
    // Reads the member through this-> because the parameter of the same name has already been
    // moved from.
    if (this->entries.empty())
        this->absence = absence ? std::move(absence) : std::optional<std::string>("Nothing recorded yet.");
}

const TarvikFacetView* TarvikLivingPart::view(TarvikFacet facet) const
{
    // The pointer returned points into facets, so it is valid only while this part exists and that
    // list is not changed.
    const auto found = std::find_if(facets.begin(), facets.end(),
                                    [&](const TarvikFacetView& each) { return each.facet == facet; });
    return found == facets.end() ? nullptr : &*found;
}

TarvikMeasure TarvikLivingPart::coverage() const
{
    const std::size_t present = recorded(*this);
    const std::size_t all = facets.size();
    // The lower bound of 1 avoids dividing zero by zero for a part built without facets, which
    // then gets 0 with the text "0 of 0 views recorded".
    return TarvikMeasure::derived(static_cast<double>(present) / static_cast<double>(std::max<std::size_t>(all, 1)),
                                  std::to_string(present) + " of " + std::to_string(all) + " views recorded");
}

std::optional<TarvikLivingPart> TarvikLivingModel::part(std::string_view id, const TarvikBrain& brain,
                                                        const std::vector<Exercise>& exercised)
{
    const TarvikComponent* component = brain.component(id);
    if (!component)
        return std::nullopt;
    // The temporary index lives until the end of this statement, which is long enough because the
    // returned part owns copies of its texts.
    return livingPart(*component, brain, exercised, LivingIndex(brain, exercised));
}

std::vector<TarvikLivingPart> TarvikLivingModel::drift(const TarvikBrain& brain, const std::vector<Exercise>& exercised)
{
    const LivingIndex index(brain, exercised);
    // Keeps the coverage and the normalised name next to the part so that sorting does not work
    // them out again at each comparison.
    struct Ranked {
        double coverage;
        std::string key;
        TarvikLivingPart part;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(brain.components.size());
    // Views of the ids inside the brain, used to spot repeats. A repeated id still yields a part,
    // so ids a, b, a give three parts, two of them built from the first a.
    std::set<std::string_view> built;
    for (const TarvikComponent& component : brain.components) {
        // A later component with a repeated id stands for the first one, as looking it up by id would.
        const TarvikComponent& first = built.insert(component.id).second ? component : *brain.component(component.id);
        TarvikLivingPart part = livingPart(first, brain, exercised, index);
        // Braces evaluate left to right, so coverage and name are read before the part is moved
        // away.
        ranked.push_back({part.coverage().value, tarvik::text::nfc(part.name), std::move(part)});
    }
    // Comparing the doubles exactly works here because each coverage is a count divided by the
    // same six. Equal coverage and equal names leave the brain order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& left, const Ranked& right) {
        return left.coverage != right.coverage ? left.coverage < right.coverage : left.key < right.key;
    });
    std::vector<TarvikLivingPart> parts;
    parts.reserve(ranked.size());
    for (Ranked& each : ranked)
        parts.push_back(std::move(each.part));
    return parts;
}
