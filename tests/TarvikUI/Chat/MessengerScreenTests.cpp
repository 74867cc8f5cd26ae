/*
 * Checks the list of chats: the order and separators of its rows, what a row shows for its peer,
 * how long texts are cut, and which taps reach the callbacks. Peers come from two small builders
 * and go into the screen by value or as a whole list; rows are then found by ids made from the
 * peer's id. Since the peers are dated from the real clock, expected times are computed and not
 * written out. The last test renders a few lists in both colour schemes.
 */
#include "TarvikUI/Chat/MessengerScreen.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <gtest/gtest.h>

using namespace tarvik::views;

namespace {

// Leaves the presence at its default, which the test of dots and badges counts on being online.
// The unread count is taken as given, negative values included.
TarvikChatPeer messengerAgent(std::string id, std::string name, int unread = 0,
                              std::optional<tarvik::Date> lastAt = std::nullopt, std::string lastMessage = "On it.")
{
    TarvikChatPeer peer;
    peer.id = std::move(id);
    peer.name = std::move(name);
    // Needs a palette with at least one look, as front() on an empty container is undefined.
    peer.kind = TarvikChatPeer::Agent{TarvikAgentPalette::sanctioned().front()};
    peer.lastMessage = std::move(lastMessage);
    peer.lastAt = lastAt;
    peer.unread = unread;
    return peer;
}

// The team has three members, the "3" looked for on its mark, and no last date, so its row shows
// no time.
TarvikChatPeer messengerTeam(std::string id, std::string name, TarvikPresence presence)
{
    TarvikChatPeer peer;
    peer.id = std::move(id);
    peer.name = std::move(name);
    peer.kind = TarvikChatPeer::Team{3};
    peer.presence = presence;
    peer.lastMessage = "Shipped.";
    return peer;
}

tarvik::Date messengerNow()
{
    // Moves on between calls, so a test takes it once and derives its other dates from that value.
    return tarvik::SystemClock::shared().now();
}

std::string messengerPresence(TarvikPresence presence)
{
    // Builds the key from the enum's raw name, as in "chats.presence.busy", so a renamed value
    // needs its string renamed as well.
    return TarvikL10n::s("chats.presence." + std::string(tarvik::rawName(presence)));
}

} // namespace

TEST(MessengerScreen, SeparatesEveryRowButTheLastAndKeepsTheGivenOrder)
{
    const tarvik::Date now = messengerNow();
    // Newest last: the screen must not reorder them.
    const std::vector<TarvikChatPeer> three{messengerAgent("a", "Ada", 0, tarvik::Date{now.sinceReferenceDate - 9000}),
                                            messengerTeam("team:b", "Builders", TarvikPresence::online),
                                            messengerAgent("c", "Cy", 0, now)};
    const struct {
        std::size_t count;
    } cases[] = {{0}, {1}, {3}};
    for (const auto& entry : cases) {
        const std::vector<TarvikChatPeer> peers(three.begin(),
                                                three.begin() + static_cast<std::ptrdiff_t>(entry.count));
        TestHost host(View(TarvikMessengerScreen{peers}), {390, 844});
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("chats.title"))));
        // The separators' ids are for lookup and must not turn up as visible text.
        EXPECT_EQ(host.findAll(textContaining("separator")).size(), 0u);
        double previous = host.find(text(TarvikL10n::s("chats.subtitle"))).frame().maxY();
        for (std::size_t index = 0; index < peers.size(); ++index) {
            const Rect row = host.find(id("peer:" + peers[index].id)).frame();
            // Starting from the bottom of the subtitle, a row may not begin above the end of the
            // one before. This proves the order and also that rows don't overlap.
            EXPECT_GE(row.y, previous) << index;
            previous = row.maxY();
            // With three peers the first two have a line below them and the third has none; a
            // single peer has none at all.
            EXPECT_EQ(host.contains(id("separator:" + peers[index].id)), index + 1 < peers.size()) << index;
        }
        if (peers.empty()) {
            // That text belongs to a row whose peer has no message, so a list without rows must
            // not show it.
            EXPECT_FALSE(host.contains(text(TarvikL10n::s("chats.empty.preview"))));
        }
    }
    TestHost host(View(TarvikMessengerScreen{three}), {390, 844});
    const Rect separator = host.find(id("separator:a")).frame();
    EXPECT_NEAR(separator.height, 0.5, 0.01);
    EXPECT_NEAR(separator.x, 72, 0.5) << "the line starts under the texts";
}

TEST(MessengerScreen, ShowsFacesTimesPreviewsAndBadgesAsThePeerSays)
{
    const tarvik::Date now = messengerNow();
    const std::vector<TarvikChatPeer> peers{
        messengerAgent("a", "Ada", 0, now, ""),
        messengerAgent("b", "Bo", 1, std::nullopt, "   "),
        messengerAgent("c", "Cy", 250, now),
        messengerAgent("d", "Di", -3, now),
        messengerTeam("team:e", "Everyone", TarvikPresence::busy),
    };
    TestHost host(View(TarvikMessengerScreen{peers}), {390, 1200});
    // Only the empty text stands for no message; spaces are a message.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("chats.empty.preview"))).size(), 1u);
    EXPECT_TRUE(host.contains(text("   ")));
    // Badges: 1 and 250 in full; none for 0 or less.
    EXPECT_TRUE(host.contains(text("1")));
    EXPECT_TRUE(host.contains(text("250")));
    EXPECT_FALSE(host.contains(text("0")) || host.contains(text("-3")));
    // A time on each row with a last date; none on Bo's.
    const std::string time = TarvikChatClock::shortTime(now, now);
    // Ada, Cy and Di have a last date; the team has none either.
    EXPECT_EQ(host.findAll(text(time)).size(), 3u);
    // Agents carry a presence dot; the team none, though it is busy.
    EXPECT_EQ(host.findAll(label(messengerPresence(TarvikPresence::online))).size(), 4u);
    // Busy is the team's presence alone here, so finding the label would mean that the team got a
    // dot.
    EXPECT_FALSE(host.contains(label(messengerPresence(TarvikPresence::busy))));
    EXPECT_TRUE(host.contains(text("3"))) << "the team mark's member count";
}

TEST(MessengerScreen, CutsLongTextsToOneLine)
{
    const std::string longName(200, 'N');
    std::string longPreview;
    // Sixty words of eight characters make 480, far more than a row 390 points wide can hold.
    for (int word = 0; word < 60; ++word)
        longPreview += "preview ";
    TestHost host(View(TarvikMessengerScreen{{messengerAgent("a", longName, 7, messengerNow(), longPreview),
                                              messengerAgent("b", "Bo", 0, std::nullopt, "short")}}),
                  {390, 844});
    // Compared with a short text in the same role, so the check needs no font size.
    EXPECT_NEAR(host.find(text(longPreview)).frame().height, host.find(text("short")).frame().height, 0.5);
    // The right edge may reach 374 at most, which leaves 16 points free at the end of the row.
    EXPECT_LE(host.find(text(longPreview)).frame().maxX(), 390 - 16);
    EXPECT_NEAR(host.find(text(longName)).frame().height, host.find(text("Bo")).frame().height, 0.5);
    EXPECT_LE(host.find(text(longName)).frame().maxX(), 390 - 16);
    EXPECT_TRUE(host.contains(text("7"))) << "the badge keeps its place beside a long preview";
}

TEST(MessengerScreen, ARowOpensItsPeerFromAnywhereInItsPaddingAndCloseGoesBack)
{
    const std::vector<TarvikChatPeer> peers{messengerAgent("a", "Ada", 0, messengerNow()),
                                            messengerAgent("b", "Bo", 2, messengerNow())};
    std::vector<std::string> opened;
    int backs = 0;
    TestHost host(
        View(TarvikMessengerScreen{peers, [&opened](const TarvikChatPeer& peer) { opened.push_back(peer.id); },
                                   [&backs] { ++backs; }}),
        {390, 844});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(backs, 0) << "nothing is called by the screen on its own";
    const Rect name = host.find(text("Bo")).frame();
    const Rect row = host.find(id("peer:b")).frame();
    // The empty space between the name and the time, then the row's top padding.
    host.tap({name.maxX() + 60, name.midY()});
    host.tap({row.midX(), row.y + 3});
    // Two entries for two taps: a tap counts once, and Ada's row above isn't opened by the one
    // near the edge.
    EXPECT_EQ(opened, (std::vector<std::string>{"b", "b"}));
    host.find(label(TarvikL10n::s("common.close"))).tap();
    EXPECT_EQ(backs, 1);
    // Closing must not open a peer as well.
    EXPECT_EQ(opened.size(), 2u);
}

TEST(MessengerScreen, RendersNoneOneAndThreePeersWithBadgesInLightAndDark)
{
    const tarvik::Date now = messengerNow();
    // 26 hours back falls on an earlier calendar day at whatever hour the test runs, even after a
    // day of 25 hours.
    const auto yesterday = tarvik::Date{now.sinceReferenceDate - 26 * 3600};
    const std::vector<TarvikChatPeer> three{
        messengerAgent("forge", "Forge", 250, now, "Your habit tracker is ready to try."),
        messengerTeam("team:crew", "Launch crew", TarvikPresence::online),
        messengerAgent("mira", "Mira", 1, yesterday, ""),
    };
    // A copy, so the cases that use `three` keep the unread count of 250. The team in the middle
    // stays as it was.
    auto withZero = three;
    withZero[0].unread = 0;
    withZero[0].presence = TarvikPresence::busy;
    withZero[2].presence = TarvikPresence::offline;
    const struct {
        const char* name;
        std::vector<TarvikChatPeer> peers;
    } cases[] = {{"none", {}}, {"one", {three[0]}}, {"three", three}, {"three-quiet", withZero}};
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const auto& entry : cases) {
            // Reduced motion keeps the busy dot at full strength, so the picture doesn't depend on
            // the moment it is drawn.
            TestHost host(View(TarvikMessengerScreen{entry.peers}), {390, 844},
                          EnvironmentValues().with<ColorSchemeKey>(scheme).with<ReduceMotionKey>(true));
            std::vector<std::string> drawn{TarvikL10n::s("chats.title")};
            for (const auto& peer : entry.peers)
                drawn.push_back(peer.name);
            tarvik::testing::expectTextsDrawn(host, drawn);
            // The file name joins case and scheme, for example "messenger-three-quiet-dark", so no
            // render overwrites another.
            tarvik::testing::writeRender(host, std::string("messenger-") + entry.name +
                                                   (scheme == ColorScheme::dark ? "-dark" : "-light"));
        }
    }
}
