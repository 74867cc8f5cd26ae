/*
 * Draws the map pane, a card per region of the brain that unfolds in place, and keeps what those
 * cards are derived from. The mapPane method takes the regions and their facts from Derived::map
 * and calls detail for the one open region, which asks Derived::removal for the impact of taking
 * it out. All three share one kept map, replaced as a whole when the brain changes. A tap on a
 * card's head only writes the selected region's id to the screen's state.
 */
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/WorldScreen/MeasureLabel.hpp"
#include "TarvikUI/WorldScreen/WorldDerived.hpp"
#include "TarvikUI/WorldScreen/WorldPanePieces.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using tarvik::worldpanes::card;
using tarvik::worldpanes::empty;
using tarvik::worldpanes::hairline;
using tarvik::worldpanes::list;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

// The result refers to the kept map itself, so it shows new contents after a call with a different
// brain. Callers should use it only within the evaluation that asked for it.
const TarvikWorldScreen::Derived::Map& TarvikWorldScreen::Derived::map(const SharedBrain& brain)
{
    // Compares the pointers, not the brains, which makes the usual redraw with an unchanged brain
    // cheap.
    if (m_mapBrain == brain)
        return m_map;
    // The first test guards the very first call, when no brain is kept yet. The second compares
    // contents, for a brain that arrives in a new object but is equal.
    if (m_mapBrain && *m_mapBrain == *brain) {
        // Takes over the new pointer, so that the next call with it ends at the pointer test and
        // need not compare the contents again.
        m_mapBrain = brain;
        return m_map;
    }
    // Empties the removals as well. They are filed by region id alone, so an impact left from the
    // previous brain would otherwise be returned for a region with the same id.
    m_map = {};
    m_map.groups = TarvikWorld::groups(*brain);
    // One entry per region in the same order, so that facts[i] belongs to groups[i]; mapPane pairs
    // them by index.
    for (const auto& group : m_map.groups)
        m_map.facts.push_back(TarvikWorld::facts(group, *brain));
    m_mapBrain = brain;
    return m_map;
}

// Works an impact out the first time it is asked for and keeps it until the map is replaced. The
// group may be a reference into the kept map, so the brain passed must be the one that map was
// made from: a rebuild here would destroy the group before it is read.
const TarvikImpact& TarvikWorldScreen::Derived::removal(const TarvikWorldGroup& group, const SharedBrain& brain)
{
    // Has to come before the lookup, because it is what drops the removals of an earlier brain.
    map(brain);
    auto found = m_map.removals.find(group.id);
    // Adding an entry to a std::map leaves references to its other entries valid, so impacts
    // handed out earlier remain usable.
    if (found == m_map.removals.end())
        found = m_map.removals.emplace(group.id, TarvikWorld::removal(group.componentIDs, *brain)).first;
    return found->second;
}

// The risk's raw name completes the localisation key, so each value of the risk needs its own
// "world.risk." entry. Only the wording differs between risks; the colours are the same.
View TarvikWorldScreen::riskPill(const ViewContext& context, TarvikWorldRisk risk)
{
    return Text(TarvikL10n::s("world.risk." + std::string(tarvik::rawName(risk))))
        .font(Typography::caption())
        .foregroundColor(themed(context, Colors::textSecondary()))
        .padding(Edge::horizontal, 8)
        .frame({.height = 22})
        .background(Capsule().fill(themed(context, Colors::fillOnSheet())));
}

View TarvikWorldScreen::mapPane(const ViewContext& context, const State& state, Derived& derived) const
{
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    // Stays valid through the loop: unfolding a region adds only to the removals and leaves the
    // groups and facts alone.
    const auto& map = derived.map(brain);
    std::vector<View> items;
    if (map.groups.empty())
        items.push_back(empty(scheme, TarvikL10n::s("world.empty")));
    // Holds a single id, so opening one region folds the one that was open.
    const std::optional<std::string> unfolded = state.selectedGroup.get();
    for (std::size_t index = 0; index < map.groups.size(); ++index) {
        const TarvikWorldGroup& group = map.groups[index];
        const TarvikWorldFacts& facts = map.facts[index];
        const bool open = unfolded == group.id;
        // The head is stretched to the full width and given a rectangular shape for taps, so that
        // the gap between the name and the risk pill responds as well.
        View head = VStack({.alignment = HorizontalAlignment::leading, .spacing = 8},
                           {HStack({.alignment = VerticalAlignment::center},
                                   {Text(tarvik::text::uppercased(group.name))
                                        .font(Typography::rowTitle())
                                        .foregroundColor(themed(context, Colors::textPrimary())),
                                    Spacer(), riskPill(context, facts.risk)}),
                            View(TarvikMeasureLabel{TarvikL10n::s("world.components"), facts.components, false})})
                        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                        .contentShape(Rectangle());
        // The action remembers whether the card was open when drawn: a tap on an open card clears
        // the selection, a tap on a folded one selects its id.
        std::vector<View> content{Button([selected = state.selectedGroup, id = group.id,
                                          open] { selected.set(open ? std::nullopt : std::optional<std::string>(id)); },
                                         std::move(head))
                                      .buttonStyle(PlainButtonStyle{})};
        // Built for the open region only, so the removal impact of a folded one is not worked out.
        if (open)
            content.push_back(detail(context, group, facts, derived));
        items.push_back(card(scheme, std::move(content)).id(group.id));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
}

View TarvikWorldScreen::detail(const ViewContext& context, const TarvikWorldGroup& group, const TarvikWorldFacts& facts,
                               Derived& derived) const
{
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    std::vector<View> items{hairline(scheme)};
    if (!group.componentIDs.empty())
        items.push_back(list(scheme, TarvikL10n::s("world.parts"), group.componentIDs));
    if (!facts.dependencies.empty())
        items.push_back(list(scheme, TarvikL10n::s("world.depends"), facts.dependencies));
    if (!facts.dependents.empty())
        items.push_back(list(scheme, TarvikL10n::s("world.dependedon"), facts.dependents));
    // Shown whatever its value, unlike the lists above, because a region without tests is worth
    // knowing about.
    items.push_back(View(TarvikMeasureLabel{TarvikL10n::s("world.tests"), facts.tests, false}));
    // A region without components has nothing to remove, so neither the impact nor its heading
    // appears.
    if (!group.componentIDs.empty()) {
        const TarvikImpact& impact = derived.removal(group, brain);
        items.push_back(hairline(scheme));
        items.push_back(Text(TarvikL10n::s("world.impact.title"))
                            .font(Typography::sectionLabel())
                            .foregroundColor(themed(context, Colors::textSecondary())));
        items.push_back(View(TarvikMeasureLabel{
            TarvikL10n::s("world.impact.reached"),
            TarvikMeasure::counted(static_cast<long long>(impact.reached.size()), TarvikL10n::s("world.impact.basis")),
            false}));
        // The ids are joined into one string because the localised sentence takes them as a single
        // argument: "a" and "b" become "a, b".
        if (!impact.unresolved.empty()) {
            std::string ids;
            for (std::size_t index = 0; index < impact.unresolved.size(); ++index)
                ids += (index == 0 ? "" : ", ") + impact.unresolved[index];
            items.push_back(Text(TarvikL10n::s("world.impact.unresolved", {ids}))
                                .font(Typography::caption())
                                .foregroundColor(themed(context, Colors::diffRemove())));
        }
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
}
