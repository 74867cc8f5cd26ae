/*
 * Offers the router agent and the hired agents as a filtered list of rows, each of which reports
 * its id when clicked. The query lives in the view context and is bound to the search field;
 * body() passes it to results() and draws one row for each id that comes back. The picker changes
 * neither the chosen agents nor the hired ones, so its owner has to act on the callback and close
 * the list.
 */
#include "TarvikMacApp/OrbWindow/OrbAgentPicker.hpp"

#include "TarvikMacApp/AgentArt/AgentFace.hpp"
#include "TarvikMacApp/Agents/OrbCopy.hpp"
#include "TarvikMacApp/OrbTheme/Dad.hpp"
#include "TarvikMacApp/OrbTheme/OrbSidebarRow.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>

using namespace tarvik::views;

std::vector<std::string> TarvikOrbAgentPicker::results(std::string_view query) const
{
    const std::string needle = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(query));
    // The router comes first and is offered even when nobody is hired. The filter below keeps this
    // order.
    std::vector<std::string> candidates{"orb"};
    candidates.insert(candidates.end(), hired.begin(), hired.end());
    if (needle.empty())
        return candidates;
    std::vector<std::string> matches;
    // A hit anywhere in the id or the name counts, so " RB " becomes "rb" and finds the id "orb".
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(matches), [&](const std::string& id) {
        return id.find(needle) != std::string::npos ||
               tarvik::text::lowercased(TarvikOrbCopy::name(id)).find(needle) != std::string::npos;
    });
    return matches;
}

View TarvikOrbAgentPicker::body(ViewContext& context) const
{
    Binding<std::string> query = context.state<std::string>("query", "");
    const auto isChosen = [this](const std::string& id) {
        return std::find(chosen.begin(), chosen.end(), id) != chosen.end();
    };

    View searchRow = HStack({.alignment = VerticalAlignment::center, .spacing = 6},
                            {SystemImage("magnifyingglass").font(Font::system(11)).foregroundColor(Dad::inkTertiary),
                             TextField("Search agent or team", query).font(Dad::Font::rowSub)})
                         .padding(Edge::horizontal, 10)
                         .frame({.height = 30});
    View rule = Rectangle().fill(Dad::hairline).frame({.height = 1});
    // Rows are keyed by agent id, which ties a row to its agent while the query narrows the list.
    View rows = ForEach(
        results(query.get()), [](const std::string& id) { return id; },
        [this, isChosen](const std::string& id) -> View {
            const bool selected = isChosen(id);
            View checkmark = selected ? SystemImage("checkmark")
                                            .font(Font::system(9, Font::Weight::bold))
                                            .foregroundColor(Dad::inkSecondary)
                                      : EmptyView();
            // The action holds its own copies of the callback and the id, so a click does not
            // reach back into this picker. An empty onPick would throw std::bad_function_call.
            return View(OrbSidebarRow{
                .leading = View(TarvikAgentFace{.id = id, .size = 26, .teams = {}}),
                .title = TarvikOrbCopy::name(id),
                .subtitle = std::nullopt,
                .selected = selected,
                .indent = 0,
                .chevron = std::nullopt,
                .leadingWidth = 26,
                .height = 34,
                .trailing = checkmark,
                .action = [onPick = onPick, id] { onPick(id); },
            });
        });
    return VStack({.alignment = HorizontalAlignment::center, .spacing = 0},
                  {searchRow, rule,
                   ScrollView(LazyVStack({.alignment = HorizontalAlignment::center, .spacing = 1}, {rows}).padding(6))})
        .frame({.width = 260, .height = 300});
}
