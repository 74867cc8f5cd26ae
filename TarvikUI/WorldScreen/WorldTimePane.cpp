/*
 * Draws the time pane: one card per snapshot, linked by a line of dots, followed by a card on what
 * changed between the first and the last. `timePane` asks `Derived::time` for the ordered
 * snapshots, their formatted dates and the comparison, and turns them into rows; `evolution` lays
 * out the closing card. The ordering, formatting and comparing are cached in the `Derived` object
 * that outlives a single build of the screen, so a redraw with unchanged snapshots reuses them.
 */
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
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

// Looks the result up in two steps: the same pointer returns at once, and a new pointer with an
// equal key keeps the old result. Only a changed key leads to a rebuild. The returned reference is
// to the cache itself, so its contents change when a later call rebuilds it.
const TarvikWorldScreen::Derived::Time& TarvikWorldScreen::Derived::time(const SharedSnapshots& snapshots)
{
    if (m_timeSource == snapshots)
        return m_time;
    // The key holds four fields per snapshot, in list order. Lists that agree in them count as
    // equal even if other data differs, so a snapshot's remaining contents are taken as settled by
    // these fields. Another field that can change on its own has to join the key to cause a
    // rebuild.
    std::vector<SnapshotKey> key;
    key.reserve(snapshots->size());
    for (const auto& snapshot : *snapshots)
        key.push_back({snapshot.id, snapshot.takenAt, snapshot.label, snapshot.isRestorable()});
    // Remembered before the keys are compared, so that an equal list behind a new pointer costs
    // one comparison and the next call with that pointer takes the short way.
    m_timeSource = snapshots;
    if (m_timeSnapshots && *m_timeSnapshots == key)
        return m_time;
    // Starting from an empty value matters: the dates below are appended, and an evolution from
    // the former list would otherwise remain when the new one has too few snapshots to compare.
    m_time = {};
    m_time.ordered = TarvikTimeMachine::ordered(*snapshots);
    // The abbreviated date, then the short time, in the person's locale.
    const auto format = tarvik::DateFormat::skeleton("yMMMdjm");
    // Filled in the order of `ordered`, so both vectors share an index; `timePane` relies on this
    // when it reads `takenAt[index]`.
    for (const auto& snapshot : m_time.ordered)
        m_time.takenAt.push_back(format.string(snapshot.takenAt));
    // Compares the two ends only. With three snapshots A, B and C, A is compared with C and B is
    // not passed on. The size test also guards `front` and `back` against an empty list, and equal
    // ids at both ends leave the evolution unset.
    if (m_time.ordered.size() >= 2 && m_time.ordered.front().id != m_time.ordered.back().id)
        m_time.evolution = TarvikTimeMachine::compare(m_time.ordered.front(), m_time.ordered.back());
    m_timeSnapshots = std::move(key);
    return m_time;
}

View TarvikWorldScreen::timePane(const ViewContext& context, Derived& derived) const
{
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    const auto& time = derived.time(snapshots);
    const auto& ordered = time.ordered;
    std::vector<View> items;
    // A single snapshot gets the placeholder too, because there is no second one to set it
    // against.
    if (ordered.size() < 2) {
        items.push_back(empty(scheme, TarvikL10n::s("world.time.empty")));
        return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
    }
    const Color primary = themed(context, Colors::textPrimary());
    const Color secondary = themed(context, Colors::textSecondary());
    const Color tertiary = themed(context, Colors::textTertiary());
    for (std::size_t index = 0; index < ordered.size(); ++index) {
        const TarvikSnapshot& snapshot = ordered[index];
        const bool last = index + 1 == ordered.size();
        // The dot comes first and the line below it stretches to fill the column. The last row has
        // no line, so the chain ends at its dot.
        std::vector<View> mark{Circle().fill(primary).frame({.width = 8, .height = 8})};
        if (!last)
            mark.push_back(
                Rectangle().fill(themed(context, Colors::separator())).frame({.width = 1, .maxHeight = infinity}));
        // Three outcomes, tested in this order: a snapshot that cannot be restored shows a note,
        // even in the last row; a restorable one gets a button unless it has the last one's id;
        // otherwise the space stays empty. The button captures a copy of the snapshot, because the
        // reference points into the cache, which may be rebuilt before the button is pressed.
        View trailing = EmptyView();
        if (!snapshot.isRestorable())
            trailing =
                Text(TarvikL10n::s("world.time.norestore")).font(Typography::caption()).foregroundColor(tertiary);
        else if (snapshot.id != ordered.back().id)
            trailing = Button([restore = onRestore, snapshot] { restore(snapshot); },
                              Text(TarvikL10n::s("world.time.restore"))
                                  .font(Typography::caption())
                                  .foregroundColor(primary)
                                  .padding(Edge::horizontal, 8)
                                  .frame({.height = 28})
                                  .background(Capsule()
                                                  .fill(themed(context, Colors::sheet()))
                                                  .overlay(Capsule().stroke(themed(context, Colors::border()), 0.5))))
                           .buttonStyle(PlainButtonStyle{});
        const View row =
            HStack({.alignment = VerticalAlignment::top, .spacing = 12},
                   {VStack({.alignment = HorizontalAlignment::center, .spacing = 0}, std::move(mark))
                        .frame({.width = 8, .maxHeight = infinity, .alignment = Alignment::top}),
                    VStack({.alignment = HorizontalAlignment::leading, .spacing = 2},
                           {Text(snapshot.label).font(Typography::rowTitle()).foregroundColor(primary),
                            Text(time.takenAt[index]).font(Typography::caption()).foregroundColor(tertiary),
                            Text(TarvikL10n::s("world.time.parts", {static_cast<long long>(snapshot.componentCount())}))
                                .font(Typography::caption())
                                .foregroundColor(secondary)}),
                    Spacer(0), std::move(trailing)})
                // The row takes its content's height, so the line under the mark reaches its bottom.
                .fixedSize(false, true);
        // The snapshot's own id identifies the card, so its identity does not depend on its
        // position in the list.
        items.push_back(card(scheme, {row}).id(snapshot.id.string()));
    }
    if (time.evolution)
        items.push_back(evolution(context, *time.evolution));
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 12}, std::move(items));
}

View TarvikWorldScreen::evolution(const ViewContext& context, const TarvikSystemEvolution& evolution) const
{
    const ColorScheme scheme = context.env<ColorSchemeKey>();
    const Color secondary = themed(context, Colors::textSecondary());
    std::vector<View> items{Text(TarvikL10n::s("world.time.evolution"))
                                .font(Typography::rowTitle())
                                .foregroundColor(themed(context, Colors::textPrimary()))};
    // An unchanged system gets one line in place of the lists and counts, which would have nothing
    // to tell.
    if (evolution.isUnchanged()) {
        items.push_back(
            Text(TarvikL10n::s("world.time.nochange")).font(Typography::rowSubtitle()).foregroundColor(secondary));
    } else {
        // Added and removed parts each appear only when there are some, so no title stands over an
        // empty list.
        if (!evolution.addedComponents.empty())
            items.push_back(list(scheme, "+ " + TarvikL10n::s("world.parts"), evolution.addedComponents,
                                 themed(context, Colors::diffAdd())));
        if (!evolution.removedComponents.empty())
            items.push_back(list(scheme, "\u2212 " + TarvikL10n::s("world.parts"), evolution.removedComponents,
                                 themed(context, Colors::diffRemove())));
        // Shown for every changed system, even with zero counts: if one part was added and no
        // dependency changed, the line reports 0 and 0.
        items.push_back(Text(TarvikL10n::s("world.time.deps", {static_cast<long long>(evolution.addedDependencies),
                                                               static_cast<long long>(evolution.removedDependencies)}))
                            .font(Typography::caption())
                            .foregroundColor(secondary));
        // Reasons can be long, so each text keeps its ideal height and wraps within the card's
        // width instead of being cut.
        for (const auto& decision : evolution.decisions)
            items.push_back(Text(decision.title + " \u2014 " + decision.why)
                                .font(Typography::caption())
                                .foregroundColor(secondary)
                                .fixedSize(false, true)
                                .id(decision.id));
    }
    return card(scheme, {VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(items))});
}
