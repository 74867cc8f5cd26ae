#include "Support/ScopedEnvironment.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/PhoneStart/UsageMap.hpp"
#include "TarvikUI/PhoneStart/UsageScreen.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::id;
using views::label;
using views::Rect;
using views::TestHost;
using views::text;
using views::View;

// A fortnight of use in UTC, read in English, on a map of the 182 days ending on Wednesday 12
// March 2025: from Thursday 12 September 2024, in weeks from Sunday 8 September to Saturday 15 March.
class UsageViewsTest : public ::testing::Test {
protected:
    static Date at(int day, int hour = 12)
    {
        return Date::fromUnix(1740787200.0 + (day - 1) * 86400.0 + hour * 3600.0);
    }

    static TarvikSpend spend(Date when, std::int64_t input, std::int64_t output, std::string reason)
    {
        return TarvikSpend(Uuid::random(), when, TarvikTokenCount(input, output), 0, reason);
    }

    static std::string dayId(int marchDay)
    {
        return std::to_string(Date::fromUnix(1740787200.0 + (marchDay - 1) * 86400.0).sinceReferenceDate);
    }

    static EnvironmentValues scheme(ColorScheme colorScheme)
    {
        return EnvironmentValues().with<ColorSchemeKey>(colorScheme);
    }

    TarvikUsageLedger fortnight() const
    {
        TarvikUsageLedger ledger;
        ledger.record(spend(at(3, 9), 800, 100, "Nova · Claude Opus 5"));
        ledger.record(spend(at(10, 9), 1000, 500, "Atlas · Claude Sonnet 5"));
        ledger.record(spend(at(10, 15), 6000, 4000,
                            "Nova · Claude Opus 5, asked to read the whole project and "
                            "write a plan for the migration"));
        ledger.record(spend(at(11, 8), 0, 0, "Iris · GPT-5"));
        return ledger;
    }

    ScopedEnvironment locale{"LC_ALL", "en_US.UTF-8"};
    const TarvikCalendar utc{"UTC", 1};
    const ManualClock clock{at(12)};
};

// Puts a map of `days` days on a sheet, and records what it reports.
struct UsageMapOwner {
    TarvikUsageLedger ledger;
    int days = TarvikUsageScreen::mapDays;
    TarvikCalendar calendar;
    std::shared_ptr<std::vector<TarvikUsageDay>> picks;

    View body() const
    {
        auto reported = picks;
        return View(TarvikUsageMap(
                        ledger, Date::fromUnix(1740787200.0 + 11 * 86400.0 + 43200.0), days,
                        [reported](const TarvikUsageDay& day) { reported->push_back(day); }, calendar))
            .padding(12);
    }
};

TEST_F(UsageViewsTest, MapCellsTakeTheLevelColoursAndDarkCellsAreDimmer)
{
    const auto action = [](ColorScheme colorScheme) { return TarvikTokens::Colors::action().resolved(colorScheme); };
    const auto day = [](int level, bool isReal) { return TarvikUsageDay{{}, {}, level * 100, level, isReal}; };
    EXPECT_EQ(TarvikUsageMap::fill(day(4, false), ColorScheme::light), views::Color::clear);
    EXPECT_EQ(TarvikUsageMap::fill(day(0, true), ColorScheme::dark),
              TarvikTokens::Colors::fillOnSheet().resolved(ColorScheme::dark));
    const double light[] = {0.28, 0.5, 0.74, 1.0};
    for (int level = 1; level <= 4; ++level) {
        EXPECT_EQ(TarvikUsageMap::fill(day(level, true), ColorScheme::light),
                  action(ColorScheme::light).opacity(light[level - 1]));
        EXPECT_EQ(TarvikUsageMap::fill(day(level, true), ColorScheme::dark),
                  action(ColorScheme::dark).opacity(light[level - 1] * 0.9));
    }
}

TEST_F(UsageViewsTest, HoverMovesTheReadoutAndTapsOnDaysOfThePeriodAreReported)
{
    auto picks = std::make_shared<std::vector<TarvikUsageDay>>();
    TestHost host(View(UsageMapOwner{fortnight(), TarvikUsageScreen::mapDays, utc, picks}), {360, 200});
    EXPECT_TRUE(host.contains(text("Tap a day to see what was used.")));
    writeRender(host, "usage-map-light");

    // Days outside the fortnight are there, named, and take neither hover nor tap.
    const Rect padding = host.find(label("Nothing used on Sep 8")).frame();
    host.hover({padding.midX(), padding.midY()});
    host.tap({padding.midX(), padding.midY()});
    EXPECT_TRUE(host.contains(text("Tap a day to see what was used.")));
    EXPECT_TRUE(picks->empty());

    const Rect busiest = host.find(id(dayId(10))).frame();
    host.hover({busiest.midX(), busiest.midY()});
    EXPECT_TRUE(host.contains(text("11k tokens on Mar 10")));
    EXPECT_TRUE(picks->empty()) << "a hover is the map's own business";

    // A tap in the gap under a cell picks that cell; one on the column's lowest edge its seventh day.
    const Rect monday = host.find(id(dayId(3))).frame();
    host.tap({monday.midX(), monday.maxY() + 1});
    ASSERT_EQ(picks->size(), 1u);
    EXPECT_EQ(picks->back().day, Date::fromUnix(1740960000));
    EXPECT_TRUE(host.contains(text("900 tokens on Mar 3")));
    const Rect saturday = host.find(id(dayId(8))).frame();
    host.tap({saturday.midX(), saturday.maxY() - 0.25});
    ASSERT_EQ(picks->size(), 2u);
    EXPECT_EQ(picks->back().tokens, 0) << "a day without use is still reported";
    EXPECT_TRUE(host.contains(text("Nothing used on Mar 8")));
}

TEST_F(UsageViewsTest, MapKeepsItsCellsAtFourPointsAndShowsItsLegendWithoutWeeks)
{
    TestHost narrow(View(UsageMapOwner{fortnight(), TarvikUsageScreen::mapDays, utc,
                                       std::make_shared<std::vector<TarvikUsageDay>>()}),
                    {60, 200});
    EXPECT_DOUBLE_EQ(narrow.find(id(dayId(10))).frame().width, 4);

    TestHost empty(View(UsageMapOwner{fortnight(), 0, utc, std::make_shared<std::vector<TarvikUsageDay>>()}),
                   {360, 200});
    EXPECT_FALSE(empty.contains(label("Nothing used on Mar 8")));
    EXPECT_TRUE(empty.contains(text("Tap a day to see what was used.")));
    EXPECT_TRUE(empty.contains(text("Less")));
    EXPECT_TRUE(empty.contains(text("More")));
}

TEST_F(UsageViewsTest, ScreenWithoutSpendsShowsTheHeaderAndTheEmptyText)
{
    int closed = 0;
    TestHost host(View(TarvikUsageScreen{{}, 120, [&] { ++closed; }, &clock, utc}), {390, 700});
    EXPECT_TRUE(host.contains(text("USAGE")));
    EXPECT_TRUE(host.contains(text("0 tokens in all")));
    EXPECT_TRUE(host.contains(text("Credits left: 120")));
    EXPECT_FALSE(host.contains(views::textContaining("without a token count")));
    EXPECT_TRUE(host.contains(views::textContaining("Nothing used yet.")));
    EXPECT_FALSE(host.contains(text("Tap a day to see what was used.")));
    writeRender(host, "usage-screen-empty");
    host.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);
}

TEST_F(UsageViewsTest, ScreenShowsTheTappedDaysCallsUntilADayWithoutUseIsTapped)
{
    TarvikUsageLedger ledger = fortnight();
    ledger.spends.insert(ledger.spends.begin(), spend(at(1).adding(-300 * 86400.0), 90000, 10000, "Long ago"));
    for (const auto colorScheme : {ColorScheme::light, ColorScheme::dark}) {
        TestHost host(View(TarvikUsageScreen{ledger, 42, [] {}, &clock, utc}), {390, 760}, scheme(colorScheme));
        EXPECT_TRUE(host.contains(text("112k tokens in all"))) << "every spend counts, not only the map's";
        EXPECT_TRUE(host.contains(text("Runs without a token count from the provider: 1")));
        EXPECT_FALSE(host.contains(text("On March 10")));

        const Rect busiest = host.find(id(dayId(10))).frame();
        host.tap({busiest.midX(), busiest.midY()});
        ASSERT_TRUE(host.contains(text("On March 10")));
        // Newest first; the counts end on one line whatever their width.
        const Rect later = host.find(text("10k")).frame();
        const Rect earlier = host.find(text("1.5k")).frame();
        EXPECT_LT(later.y, earlier.y);
        EXPECT_NEAR(later.maxX(), earlier.maxX(), 0.5);
        EXPECT_GE(host.find(views::textContaining("write a plan")).frame().height, 2 * earlier.height)
            << "a long reason wraps within its row";
        writeRender(host, colorScheme == ColorScheme::dark ? "usage-screen-dark" : "usage-screen-light");

        // A hover moves only the map's readout; the detail keeps the tapped day.
        const Rect monday = host.find(id(dayId(3))).frame();
        host.hover({monday.midX(), monday.midY()});
        EXPECT_TRUE(host.contains(text("900 tokens on Mar 3")));
        EXPECT_TRUE(host.contains(text("On March 10")));

        const Rect idle = host.find(id(dayId(4))).frame();
        host.tap({idle.midX(), idle.midY()});
        EXPECT_FALSE(host.contains(views::textContaining("On March")));
    }
}

} // namespace tarvik::testing
