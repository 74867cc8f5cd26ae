/*
 * Renders the team panel in a 390 by 844 test host and checks what a person would read in it: the
 * two group headings, the rows or the empty text of each group, and their order from top to
 * bottom. The panel takes a team summary, a separate list of agent looks and a close callback, so
 * a test can make the two sources disagree and see which one is shown. Rows are found by their
 * text and compared by the position of their frames. The last test also writes an image for each
 * state and colour scheme.
 */
#include "TarvikUI/Chat/TeamPanel.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// Takes looks from the front of the palette, in palette order. The count is capped at the
// palette's size, so asking for more gives the whole palette instead of reading past its end; a
// test that needs an exact number has to check the size itself.
std::vector<TarvikAgentLook> teamPanelLooks(std::size_t count)
{
    const auto& all = TarvikAgentPalette::sanctioned();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

} // namespace

TEST(TeamPanel, ShowsEachGroupsEmptyTextInsteadOfRows)
{
    const struct {
        std::vector<std::string> people;
        std::size_t looks;
        bool agentsEmpty;
        bool peopleEmpty;
    } cases[] = {{{}, 0, true, true}, {{"sky.lark"}, 0, true, false}, {{}, 2, false, true}};
    for (const auto& entry : cases) {
        const auto looks = teamPanelLooks(entry.looks);
        TestHost host(View(TarvikTeamPanel{{"T1", "Launch crew", {}, entry.people}, looks, [] {}}), {390, 844});
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.team.agents"))));
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.team.members"))));
        EXPECT_EQ(host.contains(text(TarvikL10n::s("chat.team.noagents"))), entry.agentsEmpty);
        EXPECT_EQ(host.contains(text(TarvikL10n::s("chat.team.nobody"))), entry.peopleEmpty);
        // Only the second case has a person, sky.lark, so the handle must show exactly when the
        // people group is not empty. The panel adds the @ itself.
        EXPECT_EQ(host.contains(text("@sky.lark")), !entry.peopleEmpty);
        for (const auto& look : looks)
            EXPECT_TRUE(host.contains(text(look.name))) << look.name;
    }
}

TEST(TeamPanel, ListsTheLooksItIsGivenInOrderAndNamesAsStored)
{
    // The summary names other agents than the looks: the looks are what the panel lists.
    const auto looks = teamPanelLooks(3);
    // A shorter list would let the order checks below pass on fewer rows than intended.
    ASSERT_EQ(looks.size(), 3u);
    int closed = 0;
    TestHost host(View(TarvikTeamPanel{{"T1", "chat.team.menu", {"someone-else"}, {"profile.agent.title", "9lives"}},
                                       looks,
                                       [&closed] { ++closed; }}),
                  {390, 844});
    // A name that looks like a key is shown as stored, beside the sheet's real title.
    EXPECT_EQ(host.findAll(text("chat.team.menu")).size(), 1u);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("chat.team.menu"))));
    EXPECT_TRUE(host.contains(text("@profile.agent.title")));
    // Starts at zero, so the first row too must lie below the top edge; after the loop it holds
    // the last agent's row, which the people are compared with.
    double previous = 0;
    for (const auto& look : looks) {
        const Rect row = host.find(text(look.name)).frame();
        EXPECT_GT(row.y, previous) << look.name;
        previous = row.y;
        EXPECT_TRUE(host.contains(text(look.localizedRole())));
    }
    EXPECT_GT(host.find(text("@9lives")).frame().y, host.find(text("@profile.agent.title")).frame().y);
    EXPECT_GT(host.find(text("@profile.agent.title")).frame().y, previous) << "people come after the agents";

    host.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);
}

TEST(TeamPanel, RendersEmptyAndFullInLightAndDark)
{
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        const EnvironmentValues environment = EnvironmentValues().with<ColorSchemeKey>(scheme);
        TestHost empty(View(TarvikTeamPanel{{"T0", "Quiet team", {}, {}}, {}, [] {}}), {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(
            empty, {"Quiet team", TarvikL10n::s("chat.team.noagents"), TarvikL10n::s("chat.team.nobody")});
        tarvik::testing::writeRender(empty, "team-panel-empty" + suffix);

        const auto looks = teamPanelLooks(4);
        TestHost full(View(TarvikTeamPanel{{"T1", "Launch crew", {}, {"sky.lark", "9lives"}}, looks, [] {}}),
                      {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(full, {"Launch crew", looks.front().name, "@sky.lark"});
        tarvik::testing::writeRender(full, "team-panel-full" + suffix);
    }
}
