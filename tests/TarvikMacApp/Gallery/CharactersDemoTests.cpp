/*
 * Tests how the characters page turns saved state into chat peers and how it words an agent's
 * permissions. The peers are checked as data, with hired agents first, then the person's own, then
 * teams. The page itself is made over a model and its texts are searched. A last test checks that
 * launch switches match as whole arguments.
 */
#include "TarvikMacApp/Entry/GallerySwitches.hpp"
#include "TarvikMacApp/Gallery/CharactersDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikMacApp/Model/ModelTesting.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace {

TarvikChatMessage said(double at)
{
    return {tarvik::Uuid(), TarvikChatMessage::Person{}, "hello", tarvik::Date{at}};
}

} // namespace

TEST(CharactersDemo, MakesAPeerOfEachHiredAndOwnAgentAndEachTeam)
{
    TarvikSystemState state;
    // The second id has no roster entry and yields no peer, so the result is three: forge, mine
    // and the team.
    state.hired = {"forge", "nobody-of-the-roster"};
    state.created["mine"] = TarvikAgentConfig::builtIn(TarvikAgentRole::qa, "mine", "My Tester");
    state.teams.push_back({"ABC", "Core", {"forge", "mine"}, {}});
    state.chats["forge"] = {said(10), said(20)};
    state.chats["team:ABC"] = {said(30)};

    // The second argument holds the ids of agents at work: mine comes out busy, while forge stays
    // online.
    const auto peers = TarvikCharactersDemo::peers(state, {"mine"});
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0].id, "forge");
    EXPECT_EQ(std::get<TarvikChatPeer::Agent>(peers[0].kind).look, TarvikAgentRoster::entry("forge")->look);
    // Of the two messages at 10 and 20, the later one gives the time. A peer without messages has
    // no time at all.
    EXPECT_EQ(peers[0].lastAt, tarvik::Date{20});
    EXPECT_EQ(peers[0].presence, TarvikPresence::online);
    EXPECT_EQ(peers[1].name, "My Tester");
    EXPECT_EQ(peers[1].presence, TarvikPresence::busy);
    EXPECT_FALSE(peers[1].lastAt);
    EXPECT_EQ(peers[2].id, "team:ABC");
    EXPECT_EQ(std::get<TarvikChatPeer::Team>(peers[2].kind).members, 2);
    EXPECT_EQ(peers[2].lastAt, tarvik::Date{30});
}

// Each roster entry says what its agent may do in the words of the permission sheet, never by the
// capabilities' names in code.
TEST_F(MacModelTest, TheCharactersPageNamesWhatAnAgentMayDoInWords)
{
    const auto model = makeModel();
    tarvik::views::TestHost host(TarvikCharactersDemo::make(*model), {390, 20000});
    host.frame();
    // Without this flag the test would also pass on a page that shows no line starting with "may
    // ", because the loop would then check nothing.
    bool sawGrant = false;
    bool sawWords = false;
    for (auto& element : host.findAll(tarvik::views::kind("Text"))) {
        const std::string shown = element.text().value_or("");
        if (!shown.starts_with("may "))
            continue;
        sawGrant = true;
        sawWords = sawWords || shown.find("read files") != std::string::npos;
        for (const char* code : {"readFiles", "writeFiles", "runCommands", "inviteAgents", "browseWeb"})
            EXPECT_EQ(shown.find(code), std::string::npos) << shown;
    }
    EXPECT_TRUE(sawGrant);
    EXPECT_TRUE(sawWords);
}

TEST(GallerySwitches, MatchAWholeArgument)
{
    EXPECT_TRUE(tarvik::gallerySwitch("-demoCharacters"));
    for (const char* other : {"-demoCharactersX", "-democharacters", "-demoCharacters=1", "-demo", ""})
        EXPECT_FALSE(tarvik::gallerySwitch(other)) << other;
}
