/*
 * Turns a brain and its component states into the short texts and lists of the system screens, and
 * draws the provenance mark and the screen for an empty project. Summaries are made for one
 * component or for the whole brain at once; both ways gather target names by edge kind and end in
 * `systemSummaryText`, so a row reads the same whichever made it. `usedBy` and `dependsOn` share
 * `systemRelated` and differ only in which end of an edge they keep. Edges from a component to
 * itself are left out throughout. Nothing is kept between calls.
 */
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"

#include "TarvikKit/SystemModel/AscendingOrder.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/ShapeStyle.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// One slot for each edge kind. A slot is filled at the kind's numeric value but named from the
// table entry at the same index, so the enum's values have to run from 0 in the table's order.
constexpr std::size_t systemEdgeKindCount = tarvik::EnumNames<TarvikEdgeKind>::table.size();
using SystemNamesByKind = std::array<std::vector<std::string>, systemEdgeKindCount>;

// The first component holding each id, as `TarvikBrain::component` finds it.
std::unordered_map<std::string_view, const TarvikComponent*> systemFirstByID(const TarvikBrain& brain)
{
    // Keys and pointers refer into `brain`, so the map holds good only while that brain lives and
    // its components stay where they are.
    std::unordered_map<std::string_view, const TarvikComponent*> first;
    first.reserve(brain.components.size());
    for (const TarvikComponent& each : brain.components)
        first.try_emplace(each.id, &each);
    return first;
}

// Joins one part per kind that has names, in table order, and sorts the lists of `names` in place.
// With a limit of 2, the names C, A, B under one kind become the verb, "A, B" and the text for 1
// more. `usedByCount` matters only when every list is empty.
std::string systemSummaryText(SystemNamesByKind& names, std::size_t usedByCount, std::size_t limit)
{
    std::string summary;
    for (std::size_t kind = 0; kind < names.size(); ++kind) {
        auto& listed = names[kind];
        if (listed.empty())
            continue;
        // Sorted before the cut, so the names kept are the first by name and not the first by edge
        // order.
        TarvikAscendingOrder::sort(listed);
        const std::size_t kept = std::min(limit, listed.size());
        std::string part = TarvikL10n::s(
                               "system.edge.verb." +
                               std::string(tarvik::rawName(tarvik::EnumNames<TarvikEdgeKind>::table[kind].first))) +
                           " ";
        for (std::size_t index = 0; index < kept; ++index)
            part += (index == 0 ? "" : ", ") + listed[index];
        // Appended without a separator, so any space or comma before the count has to come from
        // the localized text.
        if (const std::size_t rest = listed.size() - kept; rest >= 1)
            part += TarvikL10n::s("system.edge.more", {static_cast<long long>(rest)});
        summary += (summary.empty() ? "" : " \u00B7 ") + part;
    }
    if (!summary.empty())
        return summary;
    if (usedByCount >= 1)
        return TarvikL10n::s("system.edge.usedby", {static_cast<long long>(usedByCount)});
    return TarvikL10n::s("system.edge.none");
}

std::vector<TarvikComponent> systemSortedByName(std::vector<TarvikComponent> components)
{
    // A stable sort: components with equal names stay in the order they came in, which keeps a
    // list from shuffling between calls.
    std::stable_sort(components.begin(), components.end(), [](const TarvikComponent& a, const TarvikComponent& b) {
        return TarvikAscendingOrder::less(a.name, b.name);
    });
    return components;
}

// The components at the far end of the edges that `take` keeps, each once, by name.
template <class Take>
std::vector<TarvikComponent> systemRelated(const TarvikBrain& brain, Take take)
{
    std::vector<TarvikComponent> found;
    for (const TarvikEdge& edge : brain.edges) {
        const std::optional<std::string> other = take(edge);
        if (!other)
            continue;
        // An end that names no component is dropped here, whereas the summaries show its id.
        const TarvikComponent* component = brain.component(*other);
        // Each candidate is compared with all those already found. That suits the relations of one
        // component; for a whole brain `edgeSummaries` counts through sets instead.
        if (component && std::find(found.begin(), found.end(), *component) == found.end())
            found.push_back(*component);
    }
    return systemSortedByName(std::move(found));
}

std::string systemReference(const std::optional<std::string>& sourceRef)
{
    return sourceRef ? *sourceRef : TarvikL10n::s("system.ref.unknown");
}

} // namespace

namespace TarvikSystemPresentation {

std::string edgeSummary(const std::string& id, const TarvikBrain& brain, std::size_t limit)
{
    SystemNamesByKind names;
    bool any = false;
    for (const TarvikEdge& edge : brain.edges) {
        if (edge.from != id || edge.to == id)
            continue;
        const TarvikComponent* target = brain.component(edge.to);
        // A target that is no component is listed by its id, so the relation still shows.
        names[static_cast<std::size_t>(edge.kind)].push_back(target ? target->name : edge.to);
        any = true;
    }
    // `usedBy` goes over all edges again, so it is asked only when there is no outgoing relation
    // and its count will be shown.
    return systemSummaryText(names, any ? 0 : usedBy(id, brain).size(), limit);
}

std::map<std::string, std::string> edgeSummaries(const TarvikBrain& brain, std::size_t limit)
{
    const auto first = systemFirstByID(brain);
    // Both maps are keyed by views into the strings of the brain's edges, which outlive them.
    // `sources` holds the distinct ids that point at a target: for the edges A to B twice, C to B,
    // and X to B where X is no component, B gets A and C, a count of 2.
    std::unordered_map<std::string_view, SystemNamesByKind> outgoing;
    std::unordered_map<std::string_view, std::set<std::string_view>> sources;
    for (const TarvikEdge& edge : brain.edges) {
        if (edge.from == edge.to)
            continue;
        const auto target = first.find(edge.to);
        outgoing[edge.from][static_cast<std::size_t>(edge.kind)].push_back(
            target == first.end() ? edge.to : target->second->name);
        // A source that is no component is not counted, as `usedBy` drops it; one met twice is one.
        if (first.contains(edge.from))
            sources[edge.to].insert(edge.from);
    }
    std::map<std::string, std::string> summaries;
    for (const TarvikComponent& each : brain.components) {
        // A repeated id gets one summary, from its first component. Its names have been moved out
        // of `outgoing` by then, so a second round would find empty lists.
        if (summaries.contains(each.id))
            continue;
        SystemNamesByKind names;
        if (const auto found = outgoing.find(each.id); found != outgoing.end())
            names = std::move(found->second);
        const auto users = sources.find(each.id);
        summaries.emplace(each.id, systemSummaryText(names, users == sources.end() ? 0 : users->second.size(), limit));
    }
    return summaries;
}

std::vector<TarvikComponent> usedBy(const std::string& id, const TarvikBrain& brain)
{
    // Keeps the edges that arrive at `id` and hands on their source; `systemRelated` turns the ids
    // into components and removes repeats.
    return systemRelated(brain, [&](const TarvikEdge& edge) -> std::optional<std::string> {
        if (edge.to != id || edge.from == id)
            return std::nullopt;
        return edge.from;
    });
}

std::vector<TarvikComponent> dependsOn(const std::string& id, const TarvikBrain& brain)
{
    // The mirror image of `usedBy`: keeps the edges that leave `id` and hands on their target.
    return systemRelated(brain, [&](const TarvikEdge& edge) -> std::optional<std::string> {
        if (edge.from != id || edge.to == id)
            return std::nullopt;
        return edge.to;
    });
}

std::optional<std::string> oldestStaleRef(const TarvikBrain& brain,
                                          const std::map<std::string, TarvikBrainState>& states)
{
    std::optional<std::string> oldest;
    for (const TarvikComponent& each : brain.components) {
        const auto state = states.find(each.id);
        // A component without an entry counts as verified, and a stale one without a reference has
        // nothing to compare. If no component passes, the result stays empty.
        if (state == states.end() || state->second == TarvikBrainState::verified || !each.provenance.sourceRef)
            continue;
        if (!oldest || TarvikAscendingOrder::less(*each.provenance.sourceRef, *oldest))
            oldest = each.provenance.sourceRef;
    }
    return oldest;
}

std::string staleness(const TarvikBrain& brain, const std::map<std::string, TarvikBrainState>& states)
{
    // Counts the entries of `states`, not the brain's components, so the number is the same one
    // `TarvikSystemModel::unverifiedCount` gives for that map.
    const auto stale = std::count_if(states.begin(), states.end(),
                                     [](const auto& entry) { return entry.second != TarvikBrainState::verified; });
    // The brain's own reference serves when nothing is stale, and also when no stale component
    // carries one. With two stale components at "r2" and "r1" the text gets 2 and "r1".
    std::string reference = systemReference(brain.sourceRef);
    if (stale >= 1) {
        if (auto oldest = oldestStaleRef(brain, states))
            reference = std::move(*oldest);
        return TarvikL10n::s("system.unverified.some", {static_cast<long long>(stale), reference});
    }
    return TarvikL10n::s("system.unverified.none", {reference});
}

} // namespace TarvikSystemPresentation

std::optional<double> TarvikProvenanceMark::lineWidth(TarvikProvenanceKind kind, double size)
{
    // The widths grow with the mark: at size 9 the derived ring is 2 wide and the inferred one 1.
    switch (kind) {
    case TarvikProvenanceKind::stated: return std::nullopt;
    case TarvikProvenanceKind::derived: return size / 4.5;
    case TarvikProvenanceKind::inferred: return size / 9;
    }
    return std::nullopt;
}

View TarvikProvenanceMark::body(ViewContext& context) const
{
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    View glyph = EmptyView();
    switch (kind) {
    case TarvikProvenanceKind::stated: glyph = Circle().fill(primary); break;
    // Trimming to 0.07 and 0.93 leaves 14 percent of the circle open, about 50 degrees, centred on
    // the point where the path starts; the turn by -45 degrees then moves that gap.
    case TarvikProvenanceKind::derived:
        // The gap of the open ring sits at the upper right.
        glyph = Circle()
                    .trim(0.07, 0.93)
                    .rotation(Angle::degrees(-45))
                    .stroke(primary, StrokeStyle{.lineWidth = *lineWidth(kind, size), .lineCap = LineCap::butt});
        break;
    case TarvikProvenanceKind::inferred:
        // `lineWidth` gives a value for both ring kinds, so it is dereferenced unchecked. A
        // further ring kind needs its width there first.
        glyph = Circle().stroke(tarvik::themed(context, Colors::textSecondary()), *lineWidth(kind, size));
        break;
    }
    // The fixed frame gives all three marks the same footprint, so rows line up whatever the kind.
    // The label puts into words what the shape alone says.
    return glyph.frame({.width = size, .height = size})
        .accessibilityLabel(TarvikL10n::s("system.provenance." + std::string(tarvik::rawName(kind))));
}

View TarvikSystemEmptyScreen::body(ViewContext& context) const
{
    // One spacer above the message and two below it place the text higher than the middle of the
    // free space.
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {View(TarvikTopBar{TarvikBarPill::none(), std::nullopt, false, TarvikIconGlyph::system("xmark"),
                                     onBack}),
                   Spacer(),
                   VStack({.alignment = HorizontalAlignment::center, .spacing = 12},
                          {Text(TarvikL10n::s("system.empty.title"))
                               .font(Typography::rowTitle())
                               .foregroundColor(tarvik::themed(context, Colors::textPrimary())),
                           Text(TarvikL10n::s("system.empty.body"))
                               .font(Typography::rowSubtitle())
                               .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                               .multilineTextAlignment(TextAlignment::center)
                               .fixedSize(false, true)})
                       .padding(EdgeInsets{.leading = 32, .trailing = 32}),
                   Spacer(), Spacer()})
        .background(View(tarvik::themed(context, Colors::canvas())).ignoresSafeArea());
}
