/*
 * Seeds a wallet and a run history, opens the usage sheet in a test host and checks the
 * fortnight's total, the bar heights, the hover read-out and the note on runs without token
 * counts. Wallet entries are pairs of days ago and credits, negative ones being spent. They are
 * loaded with refreshWallet(), so that call comes before the sheet is opened and read.
 */
#include "AccountViewsFixture.hpp"
#include "TarvikMacApp/Account/OrbUsage.hpp"
#include "TarvikPlatform/DateFormat.hpp"
#include "TarvikViews/PixelTesting.hpp"

namespace tarvik::testing {

using views::id;
using views::label;
using views::Rect;
using views::TestHost;
using views::text;
using views::textContaining;
using views::View;

class OrbUsageTest : public AccountViewsTest {
protected:
    View sheet()
    {
        return View(TarvikOrbUsageSheet{model.get(), [this] { ++closes; }});
    }

    // The bar column of the day `daysAgo` days before today.
    static Rect column(TestHost& host, int daysAgo)
    {
        // The id is the start of that day, printed as text, so the time of day plays no part. A
        // day with no column gives an empty Rect.
        const Date start = TarvikCalendar::current().startOfDay(Date::fromUnix(1'765'713'600 - daysAgo * day));
        // The column comes before the day's entry in the list, which carries the same id.
        const auto found = host.findAll(id(std::to_string(start.sinceReferenceDate)));
        return found.empty() ? Rect{} : found.front().frame();
    }

    int closes = 0;
};

TEST_F(OrbUsageTest, BeforeTheFirstReadEveryBarIsFlatAndTheListIsEmpty)
{
    TestHost host(sheet(), {560, 520});
    EXPECT_TRUE(host.contains(text("0")));
    EXPECT_TRUE(host.contains(text("credits spent in the last fortnight")));
    EXPECT_FALSE(host.contains(textContaining(" left"))) << "no balance pill before a read";
    EXPECT_TRUE(host.contains(textContaining("Nothing spent yet.")));
    EXPECT_FALSE(host.contains(textContaining("came back with no token count")));
    for (int daysAgo = 1; daysAgo < TarvikOrbUsageSheet::days; ++daysAgo)
        EXPECT_DOUBLE_EQ(column(host, daysAgo).height, column(host, 0).height) << daysAgo;
    render(sheet(), {560, 520}, "usage-sheet-unread");

    host.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
}

TEST_F(OrbUsageTest, OneCreditIsTheTallestBarAndAnEmptyWalletShowsARedPill)
{
    seedWallet(0, {{2, -1}, {3, 500}});
    refreshWallet();
    TestHost host(sheet(), {560, 520});
    EXPECT_TRUE(host.contains(text("1")));
    EXPECT_TRUE(host.contains(text("credit spent in the last fortnight")));
    EXPECT_TRUE(host.contains(text("no credits left")));
    EXPECT_FALSE(host.contains(text("500"))) << "credits granted show nowhere";
    // The busiest day sets the scale, so a single credit fills the height of 120, while today,
    // with nothing spent, keeps the flat 3: 120 - 3 = 117.
    EXPECT_DOUBLE_EQ(column(host, 2).height - column(host, 0).height, 117) << "120 high against 3";
    EXPECT_FALSE(host.contains(textContaining("Nothing spent yet.")));
    render(sheet(), {560, 520}, "usage-sheet-one-credit");
}

TEST_F(OrbUsageTest, HoverShowsADaysCreditsAndTooltipUntilThePointerLeaves)
{
    // Spending counts from today back to 13 days ago: 7 + 5 + 30 + 2 = 44. The 40 spent 14 days
    // ago falls outside.
    seedWallet(-5, {{0, -7}, {0, -5}, {4, -30}, {13, -2}, {14, -40}});
    refreshWallet();
    TestHost host(sheet(), {560, 520});
    EXPECT_TRUE(host.contains(text("44"))) << "the day before the fortnight is left out";
    EXPECT_TRUE(host.contains(text("-5 left")));

    // Newest first: today's 12, then 30 four days ago, then the 2 of the fortnight's first day.
    const Rect today = host.find(text("12")).frame();
    const Rect fourDaysAgo = host.find(text("30")).frame();
    EXPECT_LT(today.y, fourDaysAgo.y);
    EXPECT_LT(fourDaysAgo.y, host.find(text("2")).frame().y);

    const Rect busy = column(host, 4);
    host.hover({busy.midX(), busy.midY()});
    EXPECT_EQ(host.findAll(text("30")).size(), 2u) << "the read-out over the bar and the list's figure";
    EXPECT_EQ(host.tooltip(),
              DateFormat::pattern("EEE d MMM").string(clock.now().adding(-4 * day)) + " · 30 credit(s)");
    render(sheet(), {560, 520}, "usage-sheet");
    writeRender(host, "usage-sheet-hover");

    const Rect idle = column(host, 1);
    // The total reads 44 and the match is on the whole text, so the 0 expected below comes from
    // the read-out of the hovered day.
    host.hover({idle.midX(), idle.midY()});
    EXPECT_EQ(host.findAll(text("30")).size(), 1u);
    EXPECT_TRUE(host.contains(text("0"))) << "a day without spending reads 0";
    EXPECT_DOUBLE_EQ(column(host, 1).height, column(host, 3).height) << "and its bar stays 3 high";

    // Same x as the busy bar but near the top edge, outside the chart, so the read-out has to go.
    host.hover({busy.midX(), 5});
    EXPECT_FALSE(host.contains(text("0")));
}

TEST_F(OrbUsageTest, TheNoteCountsOnlyRunsWithoutTokensOnTheFortnightsDays)
{
    // Neither run counts: the first lacks tokens but lies 20 days back, and the second is recent
    // but has them.
    recordRun(20, false);
    recordRun(2, true);
    TestHost host(sheet(), {560, 520});
    EXPECT_FALSE(host.contains(textContaining("came back with no token count")))
        << "a run before the fortnight is not in its totals";

    // Thirteen days back is the fortnight's first day. The sheet is already open, so a frame is
    // enough for the new run to show.
    recordRun(13, false);
    host.frame();
    EXPECT_TRUE(host.contains(text("1 run(s) came back with no token count from the provider. The credits for "
                                   "them were still charged and are in these totals.")));
}

} // namespace tarvik::testing
