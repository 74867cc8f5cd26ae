/*
 * Checks how cadences and schedules are read, written and described, and how the next firing time
 * is worked out from them. Most tests are tables: each row holds an input with the expected
 * result, and a loop runs the row through the code under test. The reading tests separate what
 * fails outright from what falls back to a default. The firing tests pass the reference time and
 * calendar in, so they do not depend on the machine's clock or zone; the one test that needs
 * process-wide locale and zone sets them and puts them back.
 */
#include "TarvikKit/Schedule/NextFire.hpp"
#include "TarvikKit/Schedule/Schedule.hpp"
#include "TarvikPlatform/Calendar.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include "../KitTesting.hpp"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <limits>

namespace scheduletests {

using Cadence = TarvikCadence;
using tarvik::Date;

// For literals known to parse, since the result is unwrapped without a check.
Date at(const char* iso)
{
    return tarvik::parseIso8601(iso).value();
}

TEST(Cadence, ReadsStrictlyAndWritesTheOneKeyObject)
{
    // An empty reads means the text must be refused. Numbers are not checked for range here, so
    // hour 99 and minute -3 are kept as given, while a missing minute, a fractional hour, an
    // unknown event name or an array in place of the object fails. Unknown keys such as "note" and
    // "extra" are ignored.
    const struct {
        const char* json;
        std::optional<Cadence> reads;
    } cases[] = {
        {R"({"daily":{"hour":9,"minute":0}})", Cadence{Cadence::Daily{9, 0}}},
        {R"({"once":{"_0":0}})", Cadence{Cadence::Once{Date{0}}}},
        {R"({"daily":{"hour":9,"minute":0},"note":1})", Cadence{Cadence::Daily{9, 0}}},
        {R"({"daily":{"hour":99,"minute":-3}})", Cadence{Cadence::Daily{99, -3}}},
        {R"({"weekly":{"weekday":2,"hour":8,"minute":0,"extra":true}})", Cadence{Cadence::Weekly{2, 8, 0}}},
        {R"({"onEvent":{"_0":"runFailed"}})", Cadence{Cadence::OnEvent{TarvikWakeEvent::runFailed}}},
        {R"({"everyMinutes":{"_0":-5}})", Cadence{Cadence::EveryMinutes{-5}}},
        {R"({"daily":{"hour":9}})", std::nullopt},
        {R"({"daily":{"hour":9.5,"minute":0}})", std::nullopt},
        {R"({"onEvent":{"_0":"sunrise"}})", std::nullopt},
        {R"({"daily":[]})", std::nullopt},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.json);
        if (!example.reads) {
            kit::readFailure<Cadence>(example.json);
            continue;
        }
        const Cadence read = kit::read<Cadence>(example.json);
        EXPECT_EQ(read, *example.reads);
        // Out-of-range values must survive writing too, so nothing may be clamped on the way out.
        EXPECT_EQ(kit::roundTrip(read), read);
    }
    // Compares the exact text, so key order and spacing count as well as the values.
    EXPECT_EQ(tarvik::json::dump(kit::write(Cadence{Cadence::Daily{9, 0}})), R"({"daily":{"hour":9,"minute":0}})");
    // Only known cadence keys are counted: "daily" beside "note" was accepted above, but "daily"
    // beside "hourly" is two and an empty object is none. Both give the same message.
    for (const char* twoOrNone : {R"({"daily":{"hour":9,"minute":0},"hourly":{"minute":5}})", "{}"})
        EXPECT_EQ(kit::readFailure<Cadence>(twoOrNone).detail, "Invalid number of keys found, expected one.");
}

TEST(Cadence, DescribesItselfWithTheStoredNumbers)
{
    // The text shows the stored numbers, not the ones a firing would use, so hour 25 stays 25.
    // Hours and minutes are padded to two digits, as in ":05", but a wider value such as 100 or -5
    // is left alone. Weekdays run from 1 for Sunday to 7 for Saturday, and anything outside reads
    // "a weekday". The day of the month takes "th" whatever its number.
    const struct {
        Cadence cadence;
        const char* text;
    } cases[] = {
        {{Cadence::EveryMinutes{1}}, "every 1 minutes"},
        {{Cadence::EveryMinutes{0}}, "every 0 minutes"},
        {{Cadence::Hourly{0}}, "hourly, at :00"},
        {{Cadence::Hourly{5}}, "hourly, at :05"},
        {{Cadence::Daily{0, 0}}, "daily at 00:00"},
        {{Cadence::Daily{25, 70}}, "daily at 25:70"},
        {{Cadence::Daily{-5, 100}}, "daily at -5:100"},
        {{Cadence::Weekly{1, 8, 30}}, "Sunday at 08:30"},
        {{Cadence::Weekly{7, 8, 30}}, "Saturday at 08:30"},
        {{Cadence::Weekly{0, 8, 30}}, "a weekday at 08:30"},
        {{Cadence::Weekly{8, 8, 30}}, "a weekday at 08:30"},
        {{Cadence::Monthly{31, 23, 59}}, "on the 31th at 23:59"},
        {{Cadence::Monthly{22, 18, 5}}, "on the 22th at 18:05"},
        {{Cadence::OnEvent{TarvikWakeEvent::runFailed}}, "when a run fails"},
        {{Cadence::OnEvent{TarvikWakeEvent::taskCompleted}}, "when a task finishes"},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(example.cadence.described(), example.text);
        // A cadence is on the clock exactly when it is not tied to an event.
        EXPECT_TRUE(example.cadence.isClock() != std::holds_alternative<Cadence::OnEvent>(example.cadence.value));
    }
    EXPECT_TRUE(Cadence{Cadence::Once{Date{0}}}.isClock());

    // A one-time cadence in this process's locale and zone.
    const icu::Locale locale = icu::Locale::getDefault();
    // createDefault gives the caller its own copy of the zone, held here until it is handed back
    // below.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // ICU calls do nothing when the status passed in already holds an error, so it has to start as
    // U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_GB"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    // Berlin is one hour ahead of UTC on 5 March, so 13:30 becomes 14:30. The text is kept in a
    // variable so that the defaults are restored before it is checked.
    const std::string once = Cadence{Cadence::Once{at("2025-03-05T13:30:00Z")}}.described();
    icu::Locale::setDefault(locale, status);
    // adoptDefault takes ownership, hence release; with get the zone would be deleted a second
    // time when the pointer goes out of scope.
    icu::TimeZone::adoptDefault(zone.release());
    EXPECT_EQ(once, "once, at 5 Mar 14:30");
}

TEST(Significance, OrdersByRawValueAndReadsOnlyItsThreeLevels)
{
    EXPECT_LT(TarvikSignificance::anything, TarvikSignificance::worthKnowing);
    EXPECT_LT(TarvikSignificance::worthKnowing, TarvikSignificance::actOnIt);
    // The raw values are 0, 1 and 2, so 3 is the first one past the end.
    EXPECT_FALSE(significanceFromRawValue(3));
    EXPECT_EQ(kit::read<TarvikSignificance>("2"), TarvikSignificance::actOnIt);
    kit::readFailure<TarvikSignificance>("3");
}

TEST(AgentSchedule, ReadsFieldByFieldWithDefaults)
{
    // Passed in as the current time, which makes the default for the creation date something the
    // test can compare exactly.
    const Date now = at("2025-01-15T10:20:30Z");
    const auto empty = TarvikAgentSchedule::read(tarvik::json::parse("{}"), now).value();
    const TarvikAgentSchedule& fresh = empty.schedule;
    // An absent id is replaced by a fresh one, not by the nil id.
    EXPECT_FALSE(fresh.id.isNil());
    EXPECT_EQ(fresh.agentID, "");
    EXPECT_EQ(fresh.brief, "");
    EXPECT_EQ(fresh.cadence, (Cadence{Cadence::Daily{9, 0}}));
    EXPECT_TRUE(fresh.isEnabled);
    EXPECT_TRUE(fresh.runsInCloud);
    EXPECT_EQ(fresh.speakOnlyIf, TarvikSignificance::worthKnowing);
    EXPECT_FALSE(fresh.lastRun);
    EXPECT_FALSE(fresh.lastFinding);
    EXPECT_EQ(fresh.quietRuns, 0);
    EXPECT_EQ(fresh.created, now);
    std::vector<std::string> keys;
    // Each fallback is reported with its key, whether the key was missing or unreadable, and the
    // value taken. These are joined into one line apiece so that a single comparison covers
    // content and order.
    for (const auto& taken : empty.defaults)
        keys.push_back(taken.key + (taken.missing ? " missing" : " unreadable") + ": " + taken.takenAs);
    // lastRun and lastFinding were absent too but are not listed, because having neither is a
    // normal state and not a default taken.
    EXPECT_EQ(keys, (std::vector<std::string>{"id missing: a new id " + fresh.id.string(), "agentID missing: empty",
                                              "brief missing: empty", "cadence missing: daily at 09:00",
                                              "isEnabled missing: on", "runsInCloud missing: in the cloud",
                                              "speakOnlyIf missing: 1 (when something changes)", "quietRuns missing: 0",
                                              "created missing: made now"}));
    // A second read of the same text must make another id, or two schedules stored without one
    // would collide.
    EXPECT_NE(TarvikAgentSchedule::read(tarvik::json::parse("{}"), now)->schedule.id, fresh.id);

    // Left open on purpose: each case adds its field and the closing brace. The id is in lower
    // case to show that it is printed in upper case.
    const std::string base = R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","agentID":"a","brief":"b","created":100,)";
    // The list names the keys that were present but could not be read. It matters because a
    // fallback often equals a plausible stored value, so checking the value alone would not show
    // that the default was used. A null is not reported as unreadable, and quietRuns keeps a
    // negative count but refuses 2.5.
    const struct {
        const char* fields;
        std::function<bool(const TarvikAgentSchedule&)> holds;
        std::vector<std::string> unreadable;
    } cases[] = {
        {R"("isEnabled":"yes")", [](const auto& s) { return s.isEnabled; }, {"isEnabled"}},
        {R"("isEnabled":false)", [](const auto& s) { return !s.isEnabled; }, {}},
        {R"("runsInCloud":null)", [](const auto& s) { return s.runsInCloud; }, {}},
        {R"("speakOnlyIf":0)", [](const auto& s) { return s.speakOnlyIf == TarvikSignificance::anything; }, {}},
        {R"("speakOnlyIf":2)", [](const auto& s) { return s.speakOnlyIf == TarvikSignificance::actOnIt; }, {}},
        {R"("speakOnlyIf":7)",
         [](const auto& s) { return s.speakOnlyIf == TarvikSignificance::worthKnowing; },
         {"speakOnlyIf"}},
        {R"("cadence":{"daily":{"hour":9}})",
         [](const auto& s) {
             // A cadence without its minute is not patched up: the whole value is replaced by
             // daily at 09:00.
             return s.cadence == Cadence{Cadence::Daily{9, 0}};
         },
         {"cadence"}},
        {R"("cadence":{"weekly":{"weekday":2,"hour":8,"minute":0},"daily":{"hour":9,"minute":0}})",
         [](const auto& s) {
             // Two cadence keys make the field unreadable. The result happens to match the second
             // key, so only the reported "cadence" shows that it is the default.
             return s.cadence == Cadence{Cadence::Daily{9, 0}};
         },
         {"cadence"}},
        {R"("cadence":{"daily":{"hour":30,"minute":0}})",
         [](const auto& s) {
             // Hour 30 is a readable number, so it is kept and nothing is reported.
             return s.cadence == Cadence{Cadence::Daily{30, 0}};
         },
         {}},
        {R"("lastRun":"yesterday")", [](const auto& s) { return !s.lastRun; }, {"lastRun"}},
        {R"("quietRuns":2.5)", [](const auto& s) { return s.quietRuns == 0; }, {"quietRuns"}},
        {R"("quietRuns":-4)", [](const auto& s) { return s.quietRuns == -4; }, {}},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.fields);
        const auto reading = TarvikAgentSchedule::read(tarvik::json::parse(base + example.fields + "}"), now).value();
        EXPECT_TRUE(example.holds(reading.schedule));
        EXPECT_EQ(reading.schedule.id.string(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
        std::vector<std::string> unreadable;
        // The base leaves out several fields, so missing ones turn up in each case and are skipped
        // here.
        for (const auto& taken : reading.defaults)
            if (!taken.missing)
                unreadable.push_back(taken.key);
        EXPECT_EQ(unreadable, example.unreadable);
    }
    // Defaults fill gaps inside an object only. A value of another type fails as a whole, through
    // both ways of reading.
    for (const char* notAnObject : {"[]", "\"schedule\""}) {
        EXPECT_FALSE(TarvikAgentSchedule::read(tarvik::json::parse(notAnObject), now));
        kit::readFailure<TarvikAgentSchedule>(notAnObject);
    }
}

TEST(AgentSchedule, WritesNoRunItNeverHadAndReadsBackEqual)
{
    // The fields are given by position, so a change in their order in the type must be followed
    // here. The creation date has a fraction so that a loss of precision in writing would show.
    TarvikAgentSchedule schedule{kit::uuid(1),
                                 "watcher",
                                 "Check the build",
                                 {Cadence::Hourly{5}},
                                 true,
                                 false,
                                 TarvikSignificance::actOnIt,
                                 std::nullopt,
                                 std::nullopt,
                                 3,
                                 Date{12.5}};
    const tarvik::json::Value written = kit::write(schedule);
    // An empty optional leaves its key out altogether, with no null in its place.
    EXPECT_FALSE(written.contains("lastRun"));
    EXPECT_FALSE(written.contains("lastFinding"));
    EXPECT_EQ(kit::roundTrip(schedule), schedule);
    schedule.lastRun = Date{20};
    schedule.lastFinding = Date{19};
    EXPECT_EQ(kit::roundTrip(schedule), schedule);
    // Equal schedules must hash alike, or a hashed container would miss one that had been stored
    // and read back.
    EXPECT_EQ(std::hash<TarvikAgentSchedule>{}(kit::roundTrip(schedule)), std::hash<TarvikAgentSchedule>{}(schedule));
}

TEST(NextFire, FromAReferenceTimeInAZoneWithoutDaylightSaving)
{
    const auto utc = tarvik::Calendar::gregorian("UTC").value();
    const Date reference = at("2025-01-15T10:20:30Z"); // a Wednesday
    // A firing must lie strictly after the starting time: a one-time cadence at that very instant
    // gives nothing, and daily at 10:20 asked at 10:20:00 gives the next day. Minutes are counted
    // from the starting time with its seconds, so 15 minutes from 10:20:30 is 10:35:30, and a
    // count of 0 or -5 acts as 1.
    const struct {
        // Values outside the range are brought to its nearest end before the search: minute 75
        // becomes 59 and -1 becomes 0, hour 24 becomes 23, weekday 0 becomes 1 (Sunday) and 9
        // becomes 7 (Saturday), day 0 becomes 1 and day 40 becomes 31.
        Cadence cadence;
        std::optional<const char*> fires;
        // Most rows share the reference; the others start where a boundary is near. From 5 April,
        // day 31 skips to 31 May because April has no such day. From 1 February, day 29 lands on
        // 29 February in 2024, a leap year, but on 29 March in 2025.
        Date from;
    } cases[] = {
        {{Cadence::Once{reference}}, std::nullopt, reference},
        {{Cadence::Once{reference.adding(1)}}, "2025-01-15T10:20:31Z", reference},
        {{Cadence::Once{reference.adding(-86400)}}, std::nullopt, reference},
        {{Cadence::EveryMinutes{15}}, "2025-01-15T10:35:30Z", reference},
        {{Cadence::EveryMinutes{0}}, "2025-01-15T10:21:30Z", reference},
        {{Cadence::EveryMinutes{-5}}, "2025-01-15T10:21:30Z", reference},
        {{Cadence::Hourly{45}}, "2025-01-15T10:45:00Z", reference},
        {{Cadence::Hourly{20}}, "2025-01-15T11:20:00Z", reference},
        {{Cadence::Hourly{75}}, "2025-01-15T10:59:00Z", reference},
        {{Cadence::Hourly{-1}}, "2025-01-15T11:00:00Z", reference},
        {{Cadence::Hourly{10}}, "2025-01-01T00:10:00Z", at("2024-12-31T23:50:00Z")},
        {{Cadence::Daily{9, 0}}, "2025-01-16T09:00:00Z", reference},
        {{Cadence::Daily{23, 59}}, "2025-01-15T23:59:00Z", reference},
        {{Cadence::Daily{24, 59}}, "2025-01-15T23:59:00Z", reference},
        {{Cadence::Daily{10, 20}}, "2025-01-16T10:20:00Z", at("2025-01-15T10:20:00Z")},
        {{Cadence::Weekly{4, 10, 20}}, "2025-01-22T10:20:00Z", reference},
        {{Cadence::Weekly{4, 11, 0}}, "2025-01-15T11:00:00Z", reference},
        {{Cadence::Weekly{0, 10, 20}}, "2025-01-19T10:20:00Z", reference},
        {{Cadence::Weekly{9, 10, 20}}, "2025-01-18T10:20:00Z", reference},
        {{Cadence::Monthly{31, 9, 0}}, "2025-05-31T09:00:00Z", at("2025-04-05T10:20:30Z")},
        {{Cadence::Monthly{29, 9, 0}}, "2025-03-29T09:00:00Z", at("2025-02-01T10:20:30Z")},
        {{Cadence::Monthly{29, 9, 0}}, "2024-02-29T09:00:00Z", at("2024-02-01T10:20:30Z")},
        {{Cadence::Monthly{0, 9, 0}}, "2025-02-01T09:00:00Z", reference},
        {{Cadence::Monthly{40, 9, 0}}, "2025-01-31T09:00:00Z", reference},
        {{Cadence::OnEvent{TarvikWakeEvent::taskCompleted}}, std::nullopt, reference},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.cadence.described() + " from " + tarvik::iso8601(example.from));
        const auto fires = TarvikNextFire::after(example.from, example.cadence, utc);
        // An assertion, because the comparison below needs both values to be there. When both are
        // empty the row has already passed.
        ASSERT_EQ(fires.has_value(), example.fires.has_value());
        if (fires) {
            EXPECT_EQ(tarvik::iso8601(*fires), *example.fires);
        }
    }
}

TEST(NextFire, AcrossTheClockChangesOfNewYork)
{
    const auto newYork = tarvik::Calendar::gregorian("America/New_York").value();
    // The starting times carry the local offset and the results are in UTC, so a wrong offset
    // shows as an hour's difference. Daily at 09:00 is 14:00 UTC before the March change and 13:00
    // after it, so the firing follows the wall clock and comes 23 hours after the one before.
    const struct {
        const char* name;
        Cadence cadence;
        const char* from;
        const char* fires;
    } cases[] = {
        // 02:30 does not exist on 9 March: the first time after the gap.
        {"weekly into the gap", {Cadence::Weekly{1, 2, 30}}, "2025-03-08T12:00:00-05:00", "2025-03-09T07:00:00Z"},
        // 01:30 comes twice on 2 November: the first of them, still on daylight time.
        {"weekly in the repeated hour",
         {Cadence::Weekly{1, 1, 30}},
         "2025-11-01T12:00:00-04:00",
         "2025-11-02T05:30:00Z"},
        // Only an exact day counts for a month: 9 March has no 02:30, so April's comes next.
        {"monthly into the gap", {Cadence::Monthly{9, 2, 30}}, "2025-03-01T00:00:00-05:00", "2025-04-09T06:30:00Z"},
        {"daily over the change", {Cadence::Daily{9, 0}}, "2025-03-08T10:00:00-05:00", "2025-03-09T13:00:00Z"},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        const auto fires = TarvikNextFire::after(at(example.from), example.cadence, newYork);
        ASSERT_TRUE(fires);
        EXPECT_EQ(tarvik::iso8601(*fires), example.fires);
    }
    // The calendar's own search can take the later of the repeated times as well.
    const auto later = newYork.nextDate(at("2025-11-01T12:00:00-04:00"), {.weekday = 1, .hour = 1, .minute = 30},
                                        tarvik::Calendar::MatchingPolicy::nextTime,
                                        tarvik::Calendar::RepeatedTimePolicy::last);
    // The second 01:30 is on standard time, five hours behind UTC, which gives 06:30 and not the
    // 05:30 found above.
    ASSERT_TRUE(later);
    EXPECT_EQ(tarvik::iso8601(*later), "2025-11-02T06:30:00Z");
    // An unknown zone name gives no calendar, so a caller is not quietly handed another zone.
    EXPECT_FALSE(tarvik::Calendar::gregorian("Mars/Olympus_Mons"));
}

TEST(NextFire, TheLargestCountOfMinutesSaturatesInsteadOfOverflowing)
{
    const auto utc = tarvik::Calendar::gregorian("UTC").value();
    const Date reference = at("2025-01-15T10:20:30Z");
    // As seconds this count would be sixty times too large for 64 bits. Divided by 60 it is the
    // largest count whose seconds still fit.
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    const auto most = TarvikNextFire::after(reference, {Cadence::EveryMinutes{largest}}, utc);
    const auto fitting = TarvikNextFire::after(reference, {Cadence::EveryMinutes{largest / 60}}, utc);
    ASSERT_TRUE(most && fitting);
    EXPECT_GT(*most, reference);
    // Not strictly greater: the two differ by only 7 seconds, which a double cannot tell apart at
    // this size.
    EXPECT_GE(*most, *fitting);
    // The seconds stop at the largest 64-bit value instead of wrapping round to a time in the
    // past.
    EXPECT_EQ(*most, reference.adding(static_cast<double>(largest)));
    // A calendar cadence past the calendar's range has no next firing rather than a wrong one.
    EXPECT_FALSE(TarvikNextFire::after(Date{1e300}, {Cadence::Daily{9, 0}}, utc));
}

} // namespace scheduletests
