/*
 * Hosts the profile sheet at fixed sizes and checks what it lays out and draws: texts and labels
 * are looked up in the hosted view, gaps and tile shapes are computed from frames, and the
 * presence dot is measured in rendered pixels. The helpers at the top build the agent, the team
 * and the shared messages; a message's random id later finds its tile.
 */
#include "TarvikUI/Chat/AgentProfileSheet.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/AgentCharacters/AgentPalette.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace tarvik::views;

namespace {

// Seconds in a day, as a double so that fractions work: 0.01 of a day is 864 seconds.
constexpr double profileDay = 24 * 3600;

// The handle differs from the name, so a test can tell which of the two the sheet shows.
TarvikChatPeer profileAgentPeer(std::string summaryName = "Forge")
{
    TarvikChatPeer peer;
    peer.id = "forge";
    peer.name = std::move(summaryName);
    peer.handle = "forge-the-builder";
    peer.kind = TarvikChatPeer::Agent{TarvikAgentPalette::sanctioned().front()};
    peer.presence = TarvikPresence::online;
    return peer;
}

// The 3 is the member count that the sheet draws as a badge; no presence is set.
TarvikChatPeer profileTeamPeer()
{
    TarvikChatPeer peer;
    peer.id = "team:T1";
    peer.name = "Launch crew";
    peer.kind = TarvikChatPeer::Team{3};
    return peer;
}

// An agent's answer with a preview, `daysAgo` before now.
TarvikChatMessage profileSharedApp(std::optional<TarvikPreviewDevice> preview, double daysAgo)
{
    return {tarvik::Uuid::random(), TarvikChatMessage::Agent{"forge", "Forge"}, "Here it is.",
            tarvik::Date{tarvik::SystemClock::shared().now().sinceReferenceDate - daysAgo * profileDay}, preview};
}

std::string profilePresenceLabel(TarvikPresence presence)
{
    return TarvikL10n::s("chats.presence." + std::string(tarvik::rawName(presence)));
}

} // namespace

TEST(AgentProfileSheet, AnAgentShowsItsDotEnlargedAtTheLowerRightAndATeamShowsNone)
{
    int closed = 0;
    TestHost agent(View(TarvikAgentProfileSheet{profileAgentPeer(), "", {}, [&closed] { ++closed; }}), {390, 844});
    EXPECT_TRUE(agent.contains(text("@Forge"))) << "the name again, never the handle";
    EXPECT_FALSE(agent.contains(textContaining("forge-the-builder")));
    const Rect dot = agent.find(label(profilePresenceLabel(TarvikPresence::online))).frame();
    const Rect name = agent.find(text("Forge")).frame();
    // 104-point portrait centred above the name; the dot's centre 6 points in from its corner
    // at 1.3 times its 12 points.
    const double portraitRight = name.midX() + 52, portraitBottom = name.y - 12;
    // Both edges derive from the name's frame: a name centred at 195 in the 390-point sheet puts
    // the portrait's right edge at 247 and the dot's centre at 235.
    EXPECT_NEAR(dot.midX(), portraitRight - 6 - 6, 1.5);
    EXPECT_NEAR(dot.midY(), portraitBottom - 6 - 6, 1.5);
    // The dot is drawn 1.3 times its size: its green fill (12 points less the ring's inner half)
    // spans about 14.3 points across its centre.
    agent.setScale(2);
    // At scale 2 a point is two pixels, so the coordinates below are doubled and the count is
    // halved.
    const QImage image = agent.render();
    const QColor green = [] {
        const Color wanted = TarvikTokens::Colors::diffAdd().light;
        return QColor::fromRgbF(float(wanted.r), float(wanted.g), float(wanted.b));
    }();
    int span = 0;
    // Walks the row through the dot's centre, 15 points to either side, and adds one for each
    // pixel whose three channel differences sum to less than 30, so slightly blended pixels still
    // count as green. The expected 14.3 points come to about 29 pixels.
    for (int x = int((dot.midX() - 15) * 2); x < int((dot.midX() + 15) * 2); ++x) {
        const QColor drawn = image.pixelColor(x, int(dot.midY() * 2));
        span += std::abs(drawn.red() - green.red()) + std::abs(drawn.green() - green.green()) +
                    std::abs(drawn.blue() - green.blue()) <
                30;
    }
    EXPECT_NEAR(span / 2.0, 11 * 1.3, 1.5);
    agent.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);

    TestHost team(View(TarvikAgentProfileSheet{profileTeamPeer(), "", {}, [] {}}), {390, 844});
    // The peer leaves its presence at the default, so the three labels are tried in turn and none
    // may show.
    for (const auto presence : {TarvikPresence::online, TarvikPresence::busy, TarvikPresence::offline})
        EXPECT_FALSE(team.contains(label(profilePresenceLabel(presence))));
    EXPECT_TRUE(team.contains(text("3"))) << "the team mark's member badge";
    EXPECT_TRUE(team.contains(text("@Launch crew")));
}

TEST(AgentProfileSheet, AnEmptySummaryLeavesNoGapAndNothingSharedShowsItsText)
{
    const std::string nothing = TarvikL10n::s("profile.agent.nothing");
    TestHost bare(View(TarvikAgentProfileSheet{profileAgentPeer(), "", {}, [] {}}), {390, 844});
    // Without a summary the next text starts 24 points below the name line; space kept for the
    // empty summary would push it lower.
    EXPECT_NEAR(bare.find(text(nothing)).frame().y, bare.find(text("@Forge")).frame().maxY() + 24, 0.5);
    EXPECT_FALSE(bare.contains(textContaining(TarvikL10n::s("profile.agent.shared", {0LL}))));

    const std::string summary = "Builds apps from a few words and walks you through them.";
    TestHost told(View(TarvikAgentProfileSheet{profileAgentPeer(), summary, {}, [] {}}), {390, 844});
    // With a summary the gap is 2 + 4 = 6 points.
    EXPECT_NEAR(told.find(text(summary)).frame().y, told.find(text("@Forge")).frame().maxY() + 2 + 4, 0.5);
}

TEST(AgentProfileSheet, TilesTakeTheirDevicesShapeInTheGivenOrder)
{
    const std::vector<TarvikChatMessage> shared{profileSharedApp(TarvikPreviewDevice::desktop, 2),
                                                profileSharedApp(TarvikPreviewDevice::phone, 20),
                                                profileSharedApp(std::nullopt, 400)};
    TestHost host(View(TarvikAgentProfileSheet{profileAgentPeer(), "", shared, [] {}}), {390, 1400});
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("profile.agent.shared", {3LL}))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("profile.agent.nothing"))));
    // Width over height: 1.6 for a desktop, about 0.46 for a phone and 1 without a preview.
    const double ratios[] = {1.6, 390.0 / 844.0, 1.0};
    const tarvik::Date now = tarvik::SystemClock::shared().now();
    double previousX = 0;
    for (std::size_t index = 0; index < shared.size(); ++index) {
        const Rect cell = host.find(id(shared[index].id.string())).frame();
        const Rect time = host.find(text(TarvikChatClock::shortTime(shared[index].at, now))).frame();
        // A cell is the tile, a gap of 4 points and the time line. Taking off the last two leaves
        // the tile, so a desktop cell 120 wide should have a tile 75 high.
        const double tileHeight = cell.height - 4 - time.height;
        EXPECT_NEAR(cell.width / tileHeight, ratios[index], 0.02) << index;
        EXPECT_GE(cell.width, 96);
        EXPECT_LE(cell.width, 140);
        // Strictly growing left edges rule out a second row, where x would start again.
        EXPECT_GT(cell.x, previousX) << "one row, in the order given";
        previousX = cell.x;
    }
    EXPECT_EQ(TarvikAgentProfileSheet::tileAspect(std::nullopt), 1.0);
}

TEST(AgentProfileSheet, ANarrowSheetFallsBackToFewerColumns)
{
    std::vector<TarvikChatMessage> shared;
    for (int index = 0; index < 6; ++index)
        shared.push_back(profileSharedApp(TarvikPreviewDevice::desktop, index));
    const auto columns = [&shared](double width) {
        TestHost host(View(TarvikAgentProfileSheet{profileTeamPeer(), "", shared, [] {}}), {width, 1000});
        // Cells in one column share a left edge, so the number of distinct edges is the number of
        // columns.
        std::set<int> lefts;
        for (const auto& message : shared) {
            const Rect cell = host.find(id(message.id.string())).frame();
            EXPECT_GE(cell.width, 96 - 0.5) << width;
            EXPECT_LE(cell.width, 140 + 0.5) << width;
            lefts.insert(int(cell.x));
        }
        return lefts.size();
    };
    EXPECT_EQ(columns(390), 3u);
    // Three cells of at least 96 points need 288, more than the 250 on offer, so two are left.
    EXPECT_EQ(columns(250), 2u);
}

TEST(AgentProfileSheet, RendersAnAgentATeamAndNothingSharedInLightAndDark)
{
    const std::vector<TarvikChatMessage> shared{profileSharedApp(TarvikPreviewDevice::desktop, 0.01),
                                                profileSharedApp(TarvikPreviewDevice::phone, 3),
                                                profileSharedApp(std::nullopt, 30)};
    // The scheme reaches the sheet through the environment, and the suffix keeps the light and
    // dark renders from sharing a name.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "-light";
        const EnvironmentValues environment = EnvironmentValues().with<ColorSchemeKey>(scheme);
        TestHost agent(
            View(TarvikAgentProfileSheet{profileAgentPeer(), "Builds apps from a few words.", shared, [] {}}),
            {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(agent, {"Forge", "@Forge", TarvikL10n::s("profile.agent.shared", {3LL})});
        tarvik::testing::writeRender(agent, "profile-sheet-agent" + suffix);

        TestHost team(View(TarvikAgentProfileSheet{profileTeamPeer(), "", {}, [] {}}), {390, 844}, environment);
        tarvik::testing::expectTextsDrawn(team, {"Launch crew", TarvikL10n::s("profile.agent.nothing")});
        tarvik::testing::writeRender(team, "profile-sheet-team-nothing" + suffix);
    }
}
