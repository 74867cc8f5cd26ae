/*
 * Turns a team summary and a list of agent looks into the content of a sheet. Body builds the rows
 * of both groups first, then moves them into titled sections under the team's name. A section
 * shows its rows or a substitute text. Agents come from the looks alone and people from the
 * summary, so either group can be empty without the other.
 */
#include "TarvikUI/Chat/TeamPanel.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPlanet.hpp"
#include "TarvikUI/DesignSystem/Sheet.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/Text.hpp"

using namespace tarvik::views;
using tarvik::themed;
using Colors = TarvikTokens::Colors;
using Typography = TarvikTokens::Typography;

namespace {

// One titled group: its rows, or the text that stands for none.
View teamPanelSection(const ViewContext& context, const std::string& title, bool isEmpty, const std::string& emptyText,
                      std::vector<View> rows)
{
    // The flag decides, not the vector, so the caller must take it from the same list the rows
    // were built from. When it is set, the rows are not looked at.
    const View content = isEmpty ? View(Text(emptyText)
                                            .font(Typography::rowSubtitle())
                                            .foregroundColor(themed(context, Colors::textTertiary())))
                                 : VStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, std::move(rows));
    return VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 4},
        {Text(title).font(Typography::sectionLabel()).foregroundColor(themed(context, Colors::textSecondary())),
         content});
}

// The 32-point planet stands in a 38-point square, the same square a person's symbol gets. Names
// in both groups therefore start 38 + 12 = 50 points in.
View teamPanelAgentRow(const ViewContext& context, const TarvikAgentLook& look)
{
    return HStack({.alignment = VerticalAlignment::center, .spacing = 12},
                  {View(TarvikAgentPlanet{.look = look, .size = 32, .working = false, .bobbing = false})
                       .frame({.width = 38, .height = 38}),
                   VStack({.alignment = HorizontalAlignment::leading, .spacing = 0},
                          {Text(look.name)
                               .font(Typography::rowTitle())
                               .foregroundColor(themed(context, Colors::textPrimary())),
                           Text(look.localizedRole())
                               .font(Typography::caption())
                               .foregroundColor(themed(context, Colors::textSecondary()))}),
                   Spacer(0)})
        .padding(EdgeInsets{.top = 4, .bottom = 4})
        .id(look.id);
}

// A person is only a string here, so the name doubles as the row's identity, and two equal names
// would give two rows the same id. The prefix keeps a person apart from an agent whose id reads
// the same.
View teamPanelPersonRow(const ViewContext& context, const std::string& person)
{
    return HStack(
               {.alignment = VerticalAlignment::center, .spacing = 12},
               {SystemImage("person.crop.circle")
                    .font(Font::system(26, Font::Weight::light))
                    .foregroundColor(themed(context, Colors::textSecondary()))
                    .frame({.width = 38, .height = 38}),
                Text("@" + person).font(Typography::rowTitle()).foregroundColor(themed(context, Colors::textPrimary())),
                Spacer(0)})
        .padding(EdgeInsets{.top = 4, .bottom = 4})
        .id("person:" + person);
}

} // namespace

View TarvikTeamPanel::body(ViewContext& context) const
{
    // Both vectors are filled before the sheet is put together and moved out further down, so they
    // must not be relied on after that. The empty flags are taken from looks and team.people,
    // which the moves leave untouched.
    std::vector<View> agents;
    agents.reserve(looks.size());
    for (const auto& look : looks)
        agents.push_back(teamPanelAgentRow(context, look));
    std::vector<View> people;
    people.reserve(team.people.size());
    for (const auto& person : team.people)
        people.push_back(teamPanelPersonRow(context, person));

    const View header = VStack(
        {.alignment = HorizontalAlignment::leading, .spacing = 2},
        {Text(TarvikL10n::s("chat.team.name"))
             .font(Typography::sectionLabel())
             .foregroundColor(themed(context, Colors::textSecondary())),
         Text(team.name).font(Typography::title()).foregroundColor(themed(context, Colors::textPrimary()))});

    // The close button only calls the owner's callback. Nothing here hides the panel, so the owner
    // has to take it down.
    return View(TarvikSheet{
        .title = TarvikL10n::s("chat.team.menu"),
        .leading = TarvikSheetLeading::close,
        .onLeading = onClose,
        .content = VStack({.alignment = HorizontalAlignment::leading, .spacing = 24},
                          {header,
                           teamPanelSection(context, TarvikL10n::s("chat.team.agents"), looks.empty(),
                                            TarvikL10n::s("chat.team.noagents"), std::move(agents)),
                           teamPanelSection(context, TarvikL10n::s("chat.team.members"), team.people.empty(),
                                            TarvikL10n::s("chat.team.nobody"), std::move(people))})
                       // Kept to the leading edge also when no row widens it.
                       .frame({.maxWidth = infinity, .alignment = Alignment::leading})
                       .padding(EdgeInsets{.leading = 16, .trailing = 16})
                       .padding(EdgeInsets{.bottom = 32}),
    });
}
