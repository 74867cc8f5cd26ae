/*
 * Follows token usage from provider events to daily totals. The meter reduces a stream of JSON
 * events to one token count, a spend attaches a count to a moment and a reason, and the ledger
 * keeps spends and groups them by the local day of a calendar. Counts stop at the largest 64-bit
 * value instead of wrapping around. Days are keyed by the moment they begin, so the same ledger
 * gives different keys in another time zone.
 */
#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikKit/Usage/UsageLedger.hpp"

#include "../KitTesting.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

using tarvik::Date;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

TEST(TokenCount, ClampsNegativesAndSaturatesSums)
{
    EXPECT_EQ(TarvikTokenCount(-1, 4), TarvikTokenCount(0, 4));
    EXPECT_EQ(TarvikTokenCount(3, 2) + TarvikTokenCount(4, 5), TarvikTokenCount(7, 7));
    // Each side saturates by itself: the input stays at the limit while the output still adds up
    // to 2.
    EXPECT_EQ(TarvikTokenCount(largest, 1) + TarvikTokenCount(1, 1), TarvikTokenCount(largest, 2));
    EXPECT_EQ(TarvikTokenCount(largest, largest).total(), largest);
    EXPECT_TRUE(TarvikTokenCount(0, 0).isEmpty());
    kit::readFailure<TarvikTokenCount>(R"({"input":1})");
    // Reading keeps a negative number as stored; the clamping to zero happens in the constructor.
    EXPECT_EQ(kit::read<TarvikTokenCount>(R"({"input":-4,"output":2})").input, -4);
}

// Providers may repeat or update their running counts, so the meter keeps the largest value seen
// per field instead of adding events up. Output of 1 and then 40 gives 40, not 41. Cache reads are
// tracked apart and added to the input at the end: input 10 with cache reads of 5 and then 7 gives
// 17, not 22.
TEST(TokenMeter, ReadsProviderUsageEvents)
{
    struct Case {
        const char* name;
        std::vector<const char*> events;
        TarvikTokenCount expected;
    };
    const std::vector<Case> cases{
        {"nested message usage, then top-level",
         {R"({"message":{"usage":{"input_tokens":12,"output_tokens":1}}})", R"({"usage":{"output_tokens":40}})"},
         {12, 40}},
        {"repeated chat-completions counts keep the largest",
         {R"({"usage":{"prompt_tokens":100,"completion_tokens":20}})",
          R"({"usage":{"prompt_tokens":100,"completion_tokens":20}})"},
         {100, 20}},
        {"a repeated cache read is counted once",
         {R"({"usage":{"input_tokens":10,"cache_read_input_tokens":5}})",
          R"({"usage":{"input_tokens":10,"cache_read_input_tokens":5}})"},
         {15, 0}},
        {"cache read grows later",
         {R"({"usage":{"input_tokens":10,"cache_read_input_tokens":5}})", R"({"usage":{"cache_read_input_tokens":7}})"},
         {17, 0}},
        {"non-integer values and other shapes are ignored",
         {R"({"usage":{"input_tokens":"9","output_tokens":2.5}})", R"({"usage":[1]})", R"({"message":"x"})",
          R"([{"usage":{"input_tokens":3}}])"},
         {0, 0}},
        {"a count near the limit plus a cache read saturates",
         {R"({"usage":{"input_tokens":9223372036854775807,"cache_read_input_tokens":5}})"},
         {largest, 0}},
    };
    for (const auto& testCase : cases) {
        // The meter remembers earlier events, so each case needs a new one.
        TarvikTokenMeter meter;
        for (const char* event : testCase.events)
            meter.read(tarvik::json::parse(event));
        EXPECT_EQ(meter.tokens(), testCase.expected) << testCase.name;
    }
}

TEST(TokenFormat, ShortTexts)
{
    // Below 1000 the number is written out, negatives included. From 1000 there is one rounded
    // decimal, so 9999 becomes "10.0k"; from 10000 whole thousands are cut off, not rounded, so
    // 15999 becomes "15k". One decimal returns at a million.
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {-5, "-5"},     {999, "999"},   {1000, "1.0k"},   {1500, "1.5k"},    {9999, "10.0k"},
        {10000, "10k"}, {15999, "15k"}, {999999, "999k"}, {1000000, "1.0M"}, {2500000, "2.5M"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(TarvikTokenFormat::shortText(count), text) << count;
}

TEST(Spend, DerivesReportedAndCleansItsInputs)
{
    // `reported` is derived from the tokens: a spend with none counts as unreported.
    EXPECT_FALSE(TarvikSpend(kit::uuid(1), Date{}, {0, 0}, 0, "").reported);
    EXPECT_TRUE(TarvikSpend(kit::uuid(1), Date{}, {5, 0}, 0, "").reported);
    EXPECT_EQ(TarvikSpend(kit::uuid(1), Date{}, {}, -3, "").credits, 0);

    std::string reason;
    // "é" takes two bytes in UTF-8, so 130 of them make 260 bytes.
    for (int i = 0; i < 130; ++i)
        reason += "\u00e9";
    const TarvikSpend spend(kit::uuid(1), Date{}, {}, 0, reason);
    // The limit is 240 bytes, not characters: 120 whole letters remain out of 130.
    EXPECT_EQ(spend.reason, reason.substr(0, 240));
}

// Credits and reason are fixed, so the ledger tests differ just in id, moment and tokens.
TarvikSpend spendAt(unsigned id, Date at, std::int64_t input, std::int64_t output)
{
    return TarvikSpend(kit::uuid(id), at, {input, output}, 0, "Ada \u00b7 Claude");
}

TEST(UsageLedger, KeepsTheNewestFiveThousand)
{
    TarvikUsageLedger ledger;
    // The loop includes the limit itself, so it records one spend too many and the oldest, id 0,
    // has to go.
    for (unsigned i = 0; i <= TarvikUsageLedger::limit; ++i)
        ledger.record(spendAt(i, Date{double(i)}, 1, 0));
    ASSERT_EQ(ledger.spends.size(), TarvikUsageLedger::limit);
    EXPECT_EQ(ledger.spends.front().id, kit::uuid(1));
    EXPECT_EQ(ledger.spends.back().id, kit::uuid(TarvikUsageLedger::limit));
}

TEST(UsageLedger, EmptyLedgerHasNoDays)
{
    const TarvikUsageLedger ledger;
    const TarvikCalendar utc;
    EXPECT_EQ(ledger.total(), 0);
    EXPECT_EQ(ledger.unreported(), 0);
    EXPECT_TRUE(ledger.byDay(utc).empty());
    // With no days there is no busiest day, so the peak is absent rather than 0.
    EXPECT_FALSE(ledger.peak(utc));
    EXPECT_EQ(ledger.spent(Date{}, utc), 0);
    EXPECT_TRUE(ledger.spendsOn(Date{}, utc).empty());
}

TEST(UsageLedger, CountsByDayInTheCalendarsTimeZone)
{
    // 2025-06-01 00:00:00 UTC, which is 02:00 in Berlin.
    const Date midnightUTC{770428800};
    TarvikUsageLedger ledger;
    ledger.record(spendAt(1, midnightUTC.adding(-1), 10, 0)); // 23:59:59 UTC the day before
    ledger.record(spendAt(2, midnightUTC.adding(1), 0, 20));
    ledger.record(spendAt(3, midnightUTC.adding(3600), 5, 5));
    // Recorded last but dated before the third spend, and without tokens. It tests the sorting and
    // is the one unreported spend.
    ledger.record(spendAt(4, midnightUTC.adding(60), 0, 0));

    const TarvikCalendar utc;
    EXPECT_EQ(ledger.total(), 40);
    EXPECT_EQ(ledger.unreported(), 1);
    // The spend one second before midnight falls on the previous day with 10; the others give 20 +
    // 10 + 0 = 30.
    const std::map<Date, std::int64_t> expectedUTC{{midnightUTC.adding(-86400), 10}, {midnightUTC, 30}};
    EXPECT_EQ(ledger.byDay(utc), expectedUTC);
    EXPECT_EQ(ledger.peak(utc), 30);
    // Any moment within the day will do: 50000 seconds is nearly 14 hours in.
    EXPECT_EQ(ledger.spent(midnightUTC.adding(50000), utc), 30);

    std::vector<tarvik::Uuid> newestFirst;
    for (const auto& spend : ledger.spendsOn(midnightUTC, utc))
        newestFirst.push_back(spend.id);
    // The order follows the spends' moments (3600, 60 and 1 seconds after midnight), not the order
    // of recording.
    EXPECT_EQ(newestFirst, (std::vector{kit::uuid(3), kit::uuid(4), kit::uuid(2)}));

    // In Berlin all four fall on the same day, which began at 22:00 UTC.
    const TarvikCalendar berlin{"Europe/Berlin"};
    // Berlin is two hours ahead in June, so the first spend happens there at 01:59:59 on 1 June
    // and joins the rest: 10 + 30 = 40.
    const std::map<Date, std::int64_t> expectedBerlin{{midnightUTC.adding(-7200), 40}};
    EXPECT_EQ(ledger.byDay(berlin), expectedBerlin);
}

TEST(UsageLedger, ReadsWholeOrNotAtAll)
{
    TarvikUsageLedger ledger;
    ledger.record(spendAt(1, Date{12.5}, 3, 4));
    ledger.record(TarvikSpend(kit::uuid(2), Date{13}, {}, 7, ""));
    EXPECT_EQ(kit::roundTrip(ledger), ledger);

    kit::readFailure<TarvikUsageLedger>("{}");
    auto written = kit::write(ledger);
    // One spend without its reason makes the whole ledger fail to read; the intact first spend is
    // not returned alone.
    written["spends"][1].erase("reason");
    kit::readFailure<TarvikUsageLedger>(tarvik::json::dump(written));
}

} // namespace
