/*
 * Checks a chat peer as a value and the pieces that present it: short times, the presence dot and
 * the team mark. Times are worked out for a fixed moment, locale and time zone, so the results
 * don't hang on the machine's settings. The dot is rendered on white and judged by the colour of
 * its middle, while the test moves the host's time forward by hand. The mark is judged by the
 * frame of its number.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Chat/ChatPeer.hpp"
#include "TarvikUI/Chat/PresenceDot.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/TestHost.hpp"

#include "TarvikUI/Widgets/RenderSupport.hpp"

#include <QImage>
#include <gtest/gtest.h>

using namespace tarvik::views;
using tarvik::Date;
using tarvik::testing::near;
using tarvik::testing::pixelAt;

namespace {

TarvikChatPeer agentPeer()
{
    TarvikAgentLook look;
    look.id = "forge";
    look.name = "Engineer";
    // Starts from values that the next test really alters: unread is 2, a last time is set and the
    // presence is online. A value here that matched its change would make that case fail.
    return {"forge", "Engineer", "forge", TarvikChatPeer::Agent{look}, TarvikPresence::online, "Done", Date{100}, 2};
}

} // namespace

TEST(ChatPeer, EveryFieldCountsForEqualityAndHash)
{
    const TarvikChatPeer peer = agentPeer();
    const auto hash = [](const TarvikChatPeer& value) { return std::hash<TarvikChatPeer>{}(value); };
    std::vector<std::pair<std::string, std::function<void(TarvikChatPeer&)>>> changes{
        {"unread", [](TarvikChatPeer& p) { p.unread = 3; }},
        {"no last time", [](TarvikChatPeer& p) { p.lastAt.reset(); }},
        {"presence", [](TarvikChatPeer& p) { p.presence = TarvikPresence::busy; }},
        {"one colour of the look",
         [](TarvikChatPeer& p) {
             // std::get throws unless the peer holds an Agent, which agentPeer provides. White
             // counts as a change only while the look's default ink is another colour.
             auto& look = std::get<TarvikChatPeer::Agent>(p.kind).look;
             look.colors.ink = Color::white;
         }},
        {"a team of the same id", [](TarvikChatPeer& p) { p.kind = TarvikChatPeer::Team{1}; }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TarvikChatPeer other = peer;
        change(other);
        EXPECT_NE(other, peer);
        // Stricter than a hash has to be, since unequal values may share one. It holds for these
        // fixed values and shows that the changed field enters the hash.
        EXPECT_NE(hash(other), hash(peer));
    }
    const TarvikChatPeer team{"team:1", "Core", "", TarvikChatPeer::Team{3}};
    TarvikChatPeer renamed = team;
    renamed.name = "Other";
    EXPECT_NE(renamed, team);
    EXPECT_EQ(TarvikChatPeer(team), team);
    EXPECT_EQ(hash(TarvikChatPeer(team)), hash(team));
    EXPECT_TRUE(isReachable(TarvikPresence::busy));
    EXPECT_FALSE(isReachable(TarvikPresence::offline));
}

TEST(ChatClock, ShortTimesFollowTheCalendarOfThePerson)
{
    // Today is Wednesday 15 January 2025 in Berlin; the clock reads 00:01 there.
    const Date today = Date::fromUnix(1736895660); // 2025-01-14T23:01:00Z
    const tarvik::ManualClock clock(today);
    const auto at = [](double unix) { return Date::fromUnix(unix); };
    struct Case {
        const char* name;
        Date date;
        Date now;
        std::string us;
        std::string gb;
    };
    const std::string yesterday = TarvikL10n::s("chats.yesterday");
    // The weekday gives way to a date by elapsed time, not by calendar day: 6 days and 23 hours
    // back is 01:01 on 8 January and reads Wed, while 00:01 on that same day is a full 604800
    // seconds back and reads Jan 8. Yesterday does go by the calendar, as 23:59 is only two
    // minutes ago. The two later moments also read as weekdays.
    const std::vector<Case> cases{
        {"earlier today", at(1736895600), today, "12:00\u202fAM", "00:00"},
        {"yesterday 23:59 read at 00:01", at(1736895540), today, yesterday, yesterday},
        {"two days ago", at(1736722860), today, "Mon", "Mon"},
        {"six days and 23 hours ago", today.adding(-(6 * 86400 + 23 * 3600)), today, "Wed", "Wed"},
        {"exactly seven days ago", today.adding(-7 * 86400), today, "Jan 8", "8 Jan"},
        {"last year", at(1700000000), today, "Nov 14", "14 Nov"},
        {"tomorrow", today.adding(86400), today, "Thu", "Thu"},
        {"next month, seen before it", at(1739577600), today, "Sat", "Sat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The US form has a narrow no-break space (U+202F) before AM, which an ordinary space in
        // the expected text wouldn't match.
        EXPECT_EQ(TarvikChatClock::shortTime(c.date, c.now, {"en_US", "Europe/Berlin", &clock}), c.us);
        EXPECT_EQ(TarvikChatClock::shortTime(c.date, c.now, {"en_GB", "Europe/Berlin", &clock}), c.gb);
    }
}

namespace {

// The colour of the dot's middle, drawn on white.
QColor dotCentre(TestHost& host)
{
    // Point (10, 10) is the centre of the 20 by 20 hosts built with onWhite, and the scale given
    // to pixelAt has to match the one set here.
    host.setScale(2);
    return pixelAt(host.render(), 10, 10, 2);
}

View onWhite(View content)
{
    // An opaque white ground makes a translucent colour predictable: a channel c at opacity a
    // comes out as 1 - a * (1 - c).
    return View(Color::white).overlay(std::move(content).frame({.width = 20, .height = 20}));
}

} // namespace

TEST(PresenceDot, PulsesOnTheClockOnlyWhileBusyAndMotionIsAllowed)
{
    struct Case {
        double seconds;
        double opacity;
    };
    // A pulse falls from 1 to 0.55 in one second and is back at 1 after two; at 0.5 it stands
    // halfway, at 0.775. Times before zero follow the same wave, so -1 gives what 1 gives.
    for (const Case& c : std::vector<Case>{{0, 1}, {0.5, 0.775}, {1, 0.55}, {2, 1}, {-1, 0.55}})
        EXPECT_NEAR(TarvikPresenceDot::pulseOpacity(Date{c.seconds}), c.opacity, 1e-9) << c.seconds;

    const Color green = TarvikTokens::Colors::diffAdd().light;
    // Green at the lowest opacity over white: a channel of 0.4 would become 1 - 0.55 * 0.6 = 0.67.
    const Color faded{1 - 0.55 * (1 - green.r), 1 - 0.55 * (1 - green.g), 1 - 0.55 * (1 - green.b)};
    TestHost busy(onWhite(View(TarvikPresenceDot{TarvikPresence::busy})), {20, 20});
    TestHost online(onWhite(View(TarvikPresenceDot{TarvikPresence::online})), {20, 20});
    TestHost steady(onWhite(View(TarvikPresenceDot{TarvikPresence::busy})), {20, 20},
                    EnvironmentValues().with<ReduceMotionKey>(true));
    EXPECT_TRUE(near(dotCentre(busy), green, 8));
    for (TestHost* host : {&busy, &online, &steady})
        host->advance(1);
    EXPECT_TRUE(near(dotCentre(busy), faded, 8)) << dotCentre(busy).name().toStdString();
    EXPECT_TRUE(near(dotCentre(online), green, 8));
    EXPECT_EQ(dotCentre(steady), dotCentre(online));
    // A dot that doesn't pulse must leave no timer waiting, or it would keep waking the queue for
    // nothing.
    EXPECT_FALSE(online.graph().mainQueue().nextTimerDeadline());
    EXPECT_FALSE(steady.graph().mainQueue().nextTimerDeadline());

    // Dots that appeared at different moments pulse in step: the phase is the clock's.
    TestHost early(onWhite(View(TarvikPresenceDot{TarvikPresence::busy})), {20, 20});
    TestHost late(onWhite(View(TarvikPresenceDot{TarvikPresence::busy})), {20, 20});
    late.graph().setDateOrigin(Date{1});
    // Early runs from 0 to 1.5 and late from 1 by another 0.5, so both clocks stand at 1.5.
    early.advance(1.5);
    late.advance(0.5);
    EXPECT_EQ(dotCentre(early), dotCentre(late));
    // Rules out that the two agree merely because neither pulses.
    EXPECT_NE(dotCentre(early), dotCentre(online));

    TestHost offline(onWhite(View(TarvikPresenceDot{TarvikPresence::offline})), {20, 20});
    EXPECT_TRUE(near(dotCentre(offline), TarvikTokens::Colors::textTertiary().light, 8));
    for (const auto& [presence, key] :
         std::vector<std::pair<TarvikPresence, std::string>>{{TarvikPresence::online, "chats.presence.online"},
                                                             {TarvikPresence::busy, "chats.presence.busy"},
                                                             {TarvikPresence::offline, "chats.presence.offline"}}) {
        TestHost host(View(TarvikPresenceDot{presence}), {20, 20});
        EXPECT_TRUE(host.contains(label(TarvikL10n::s(key)))) << key;
    }
}

TEST(TeamMark, ShowsTheMemberCountInABadgeThatGrowsWithIt)
{
    TestHost none(View(TarvikTeamMark{0}), {60, 60});
    EXPECT_FALSE(none.contains(text("0")));
    TestHost three(View(TarvikTeamMark{3}), {44, 44});
    // The badge's 16-point frame sits on the mark's lower right corner, the digit in its middle.
    const Rect badge = three.find(text("3")).frame();
    EXPECT_NEAR(badge.midX(), 44 - 8, 1);
    EXPECT_NEAR(badge.midY(), 44 - 8, 1);
    TestHost many(View(TarvikTeamMark{1234}), {80, 60});
    // The number alone is wider than the 16 points that hold one digit, so the badge has to
    // stretch.
    EXPECT_GT(many.find(text("1234")).frame().width, 16);
    tarvik::testing::writeRender(many, "team-mark-1234");
}
