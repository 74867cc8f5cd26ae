/*
 * Compares alternative universes and draws one card for each score, followed by a card on how the
 * first differs from the second. The body asks a memo for the comparison, which
 * universePaneCompare makes from the list of universes. Each score is then matched back to its
 * universe by id, because the score carries the measures while the universe carries the
 * hypothesis, agents and history. A work button writes its universe to the screen's binding and
 * changes nothing else here.
 */
#include "TarvikUI/WorldScreen/UniversePane.hpp"

#include "TarvikKit/SystemModel/UniverseComparison.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

#include <map>
#include <optional>

using namespace tarvik::views;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// The comparison of the universes last shown: scoring walks every component of every universe's
// brain, so it is made once per list of universes rather than at every drawing.
struct UniversePaneComparison {
    // The universes compared, which the work buttons hand on without copying them at each drawing.
    std::vector<TarvikUniverse> universes;
    // Kept in the order the comparison returns them. That order is also the order of the cards,
    // and it decides which two are explained.
    std::vector<TarvikUniverseScore> scores;
    // The leading universe's name by axis id; an axis without a leader is absent.
    std::map<std::string, std::string> leaders;
    // Stays empty when there are fewer than two scores.
    std::vector<std::string> firstAgainstSecond;
};

// The scores have to be there first: both the leaders and the explanation are worked out from
// them.
UniversePaneComparison universePaneCompare(const std::vector<TarvikUniverse>& universes)
{
    // The values follow the order of the struct's fields, so a field moved or added there has to
    // be matched here. The last two start empty and are filled below.
    UniversePaneComparison comparison{universes, TarvikUniverseComparison::compare(universes), {}, {}};
    // An axis can turn up in the score of several universes, and its leader is looked up across
    // all scores at once. If three universes share an axis that the second leads, the first pass
    // stores the second's name and the other two passes skip the axis.
    for (const TarvikUniverseScore& score : comparison.scores)
        for (const TarvikUniverseAxis& axis : score.axes)
            if (!comparison.leaders.contains(axis.id))
                if (const auto leader = TarvikUniverseComparison::leader(axis.id, comparison.scores))
                    comparison.leaders.emplace(axis.id, leader->universe);
    // The explanation reads the first two scores by index, so both must exist.
    if (comparison.scores.size() >= 2)
        comparison.firstAgainstSecond = TarvikUniverseComparison::explain(comparison.scores[0], comparison.scores[1]);
    return comparison;
}

} // namespace

View TarvikWorldUniversePane::body(ViewContext& context) const
{
    namespace pieces = tarvik::worldpanes;
    using Memo = pieces::PaneMemo<std::vector<TarvikUniverse>, UniversePaneComparison>;
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    // The list of universes is itself the memo's key, so a change within one of them calls for a
    // new comparison too.
    const auto comparison = pieces::paneMemo<Memo>(context, "comparison")->get(universes, universePaneCompare);
    const auto& scores = comparison->scores;
    // Returning here also guarantees that the first score, read for the last card, exists.
    if (scores.size() < 2)
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12},
                      {pieces::empty(scheme, TarvikL10n::s("world.universes.empty"))});

    const Color primary = Colors::textPrimary().resolved(scheme);
    const Color secondary = Colors::textSecondary().resolved(scheme);
    std::vector<View> items;
    for (const TarvikUniverseScore& score : scores) {
        std::vector<View> lines{Text(score.universe).font(Typography::rowTitle()).foregroundColor(primary)};
        // An index rather than a pointer, because the work button stores it and looks the universe
        // up again when tapped.
        std::optional<std::size_t> universe;
        for (std::size_t index = 0; index < comparison->universes.size(); ++index)
            if (comparison->universes[index].id == score.id) {
                universe = index;
                break;
            }
        // Null when no universe has the score's id. The card then shows only the name and the
        // measures, without agents, steps or a work button.
        const TarvikUniverse* found = universe ? &comparison->universes[*universe] : nullptr;
        if (found && !found->hypothesis.empty())
            lines.push_back(
                Text(found->hypothesis).font(Typography::caption()).foregroundColor(secondary).fixedSize(false, true));
        for (const TarvikUniverseAxis& axis : score.axes) {
            // An axis without a leader is not in the map, so none of the cards gets an arrow on
            // it.
            const auto leader = comparison->leaders.find(axis.id);
            const bool leads = leader != comparison->leaders.end() && leader->second == score.universe;
            lines.push_back(pieces::measureLabel(scheme, axis.name, axis.measure, leads).id(axis.id));
        }
        if (found) {
            lines.push_back(pieces::hairline(scheme));
            if (!found->agents.empty())
                lines.push_back(pieces::list(scheme, TarvikL10n::s("world.universes.agents"), found->agents));
            if (!found->history.empty())
                lines.push_back(
                    Text(TarvikL10n::s("world.universes.steps", {static_cast<long long>(found->history.size())}))
                        .font(Typography::caption())
                        .foregroundColor(secondary));
            // A copy of the binding, since the button's action runs after the body has returned.
            const auto opening = advancing;
            // The index can be read from the optional here because found is set only when a match
            // was stored. The button holds the comparison along with the index, so the index keeps
            // pointing into the list it was found in.
            lines.push_back(
                Button([opening, comparison, index = *universe] { opening.set(comparison->universes[index]); },
                       Text(TarvikL10n::s("world.universes.work"))
                           .font(Typography::rowSubtitle())
                           .foregroundColor(Colors::textInverse().resolved(scheme))
                           .frame({.height = 40, .maxWidth = infinity})
                           .background(Capsule().fill(Colors::inverse().resolved(scheme)))
                           .contentShape(Capsule()))
                    .buttonStyle(PlainButtonStyle{}));
        }
        // The score's id, not its position, identifies the card, so it remains the same card when
        // the order changes.
        items.push_back(
            pieces::card(scheme, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(lines))})
                .id(score.id));
    }

    std::vector<View> why{Text(TarvikL10n::s("world.universes.why", {scores[0].universe}))
                              .font(Typography::rowTitle())
                              .foregroundColor(primary)};
    // Each line serves as its own id, as the explanation gives plain strings with nothing else to
    // tell them apart.
    for (const std::string& line : comparison->firstAgainstSecond)
        why.push_back(
            Text(line).font(Typography::caption()).foregroundColor(secondary).fixedSize(false, true).id(line));
    items.push_back(
        pieces::card(scheme, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 4}, std::move(why))}));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
}
