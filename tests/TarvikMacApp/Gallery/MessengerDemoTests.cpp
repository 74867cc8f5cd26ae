/*
 * Checks the data behind two gallery demos, the messenger's list of peers and the diff view's list
 * of edits. The peers are computed purely from a state document and a set of working ids, so that
 * test only fills in a state and reads the list. The diff demo instead keeps the last noted build
 * between calls: feed returns the sample until noteBuild has run and the noted build afterwards.
 * The sample's checks therefore have to come before the build is noted.
 */
#include "TarvikMacApp/Gallery/DiffDemo.hpp"
#include "TarvikMacApp/Gallery/MessengerDemo.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentRoster.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

namespace {

// The text repeats the time, so a peer's last message shows which message it was taken from: 40
// gives "at 40".
TarvikChatMessage messengerDemoSaid(double at, TarvikChatMessage::Author author = TarvikChatMessage::Person{})
{
    return {tarvik::Uuid::random(), std::move(author), "at " + std::to_string(int(at)), tarvik::Date{at}};
}

} // namespace

TEST(MessengerDemo, ListsEveryChatAndRosterPeerNewestChatFirst)
{
    TarvikSystemState state;
    state.hired = {"forge", "mira"};
    state.created["mine"] = TarvikAgentConfig::builtIn(TarvikAgentRole::qa, "mine", "My Tester");
    state.teams.push_back({"ABC", "Core", {"forge", "mine"}, {"sky.lark"}});
    state.chats["forge"] = {messengerDemoSaid(5), messengerDemoSaid(10)};
    state.chats["mine"] = {messengerDemoSaid(30)};
    // Chats whose agent or team left the roster: a built-in agent, a team, an agent known only by
    // its messages; an empty chat is no chat.
    state.chats["nova"] = {messengerDemoSaid(4)};
    state.chats["team:GONE"] = {messengerDemoSaid(20)};
    // The newest message here is the person's, so the peer's name has to come from the earlier
    // one, whose author carries it.
    state.chats["stranger"] = {messengerDemoSaid(39, TarvikChatMessage::Agent{"stranger", "Strange One"}),
                               messengerDemoSaid(40)};
    state.chats["empty"] = {};

    // The second argument holds the ids at work, which turns their presence to busy; it doesn't
    // affect the order.
    const auto peers = TarvikMessengerDemo::peers(state, {"mine", "nova"});
    std::vector<std::string> ids;
    for (const auto& peer : peers)
        ids.push_back(peer.id);
    // Chats sort by their last message: 40, 30, 20, 10, 4. Peers without a chat, mira and
    // team:ABC, follow at the end, and "empty" is missing.
    EXPECT_EQ(ids, (std::vector<std::string>{"stranger", "mine", "team:GONE", "forge", "nova", "mira", "team:ABC"}));
    for (const auto& peer : peers) {
        EXPECT_EQ(peer.unread, 0) << peer.id;
        const bool working = peer.id == "mine" || peer.id == "nova";
        EXPECT_EQ(peer.presence, working ? TarvikPresence::busy : TarvikPresence::online) << peer.id;
    }
    EXPECT_EQ(peers[0].name, "Strange One");
    EXPECT_EQ(peers[0].lastMessage, "at 40");
    // The team is no longer in the state, so there are no members to count.
    EXPECT_EQ(std::get<TarvikChatPeer::Team>(peers[2].kind).members, 0);
    EXPECT_EQ(peers[3].lastAt, tarvik::Date{10});
    // nova is neither hired nor created in this state, so its look and name come from the built-in
    // roster.
    EXPECT_EQ(std::get<TarvikChatPeer::Agent>(peers[4].kind).look, TarvikAgentRoster::entry("nova")->look);
    EXPECT_EQ(peers[4].name, TarvikAgentRoster::entry("nova")->look.name);
    EXPECT_FALSE(peers[5].lastAt);
    EXPECT_TRUE(peers[5].lastMessage.empty());
    // Only forge and mine count; the entry in the team's last list adds nothing.
    EXPECT_EQ(std::get<TarvikChatPeer::Team>(peers[6].kind).members, 2);

    EXPECT_TRUE(TarvikMessengerDemo::peers({}, {}).empty());
}

TEST(DiffDemo, ShowsASnippetPerEditOfTheSampleUntilAGalleryChatBuildsAndFoldsEachAlone)
{
    const auto [sample, isSample] = TarvikDiffDemo::feed();
    ASSERT_TRUE(isSample);
    const auto edits = TarvikDiffDemo::edits(sample);
    ASSERT_GE(edits.size(), 1u) << "the sample revision edits something";
    for (const auto& step : edits)
        EXPECT_EQ(step.verb, TarvikAgentActivityVerb::edit);

    tarvik::views::TestHost host(TarvikDiffDemo::make(), {390, 2400});
    auto folds = host.findAll(tarvik::views::label(TarvikL10n::s("agent.activity.diff.collapse")));
    // Snippets start unfolded, so there is one collapse control for each edit.
    ASSERT_EQ(folds.size(), edits.size());
    tarvik::testing::writeRender(host, "demo-diff-sample");
    // An empty line is looked up as a single space, the text it is drawn with.
    const auto firstLine = edits.front().lines.front().text.empty() ? " " : edits.front().lines.front().text;
    // Other snippets may show the same line, so the test compares counts instead of expecting the
    // text to vanish.
    const std::size_t shownBefore = host.findAll(tarvik::views::text(firstLine)).size();
    folds.front().tap();
    EXPECT_EQ(host.findAll(tarvik::views::label(TarvikL10n::s("agent.activity.diff.collapse"))).size(),
              edits.size() - 1);
    EXPECT_LT(host.findAll(tarvik::views::text(firstLine)).size(), shownBefore) << "the folded snippet's lines go";

    // A build made in a gallery chat replaces the sample: here one that adds a screen.
    TarvikAppDocument previous = TarvikAppExample::habitTracker();
    TarvikAppDocument grown = previous;
    // A copy of the first screen under a new id, so the two documents differ by this one added
    // screen and a single edit is expected below.
    TarvikScreenDoc streaks = previous.screens.front();
    streaks.id = "streaks";
    streaks.title = "Streaks";
    grown.screens.push_back(streaks);
    TarvikAgentBuildResult result;
    result.document = grown;
    TarvikDiffDemo::noteBuild(result, previous);
    const auto [made, madeIsSample] = TarvikDiffDemo::feed();
    EXPECT_FALSE(madeIsSample);
    const auto madeEdits = TarvikDiffDemo::edits(made);
    ASSERT_EQ(madeEdits.size(), 1u);
    ASSERT_TRUE(madeEdits.front().target);
    // The target is named by the screen's id, "streaks", not by its title, "Streaks".
    EXPECT_EQ(madeEdits.front().target->name(), grown.screens.back().id);
}
