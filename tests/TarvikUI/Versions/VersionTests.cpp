/*
 * Checks how a version's summary line is made, what the sample history contains, and how a history
 * numbers, links, dates and limits the versions it keeps. The summary cases feed in raw briefs and
 * compare the cleaned line. The history tests replace the clock with a variable they move forward,
 * so ages come out exact. Order matters there, because keep builds on whichever version is current
 * at that moment.
 */
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Versions/Version.hpp"
#include "TarvikUI/Versions/VersionHistory.hpp"

#include <gtest/gtest.h>

#include <string>

namespace versionTests {

TEST(VersionSummary, LinesDropCommandsAndTagsKeepTheFirstLineAndCutAtAWord)
{
    const std::string untitled = TarvikL10n::s("versions.node.untitled");
    // Stops here if the text is missing, as the first cases below would otherwise compare one bare
    // key with another.
    ASSERT_NE(untitled, "versions.node.untitled");
    // The limit is 52 characters. Here the 52nd is the space after "streaks", so the line ends
    // with that word, the space is dropped and the ellipsis follows directly.
    const std::string sentence60 = "Make the habit list show a weekly grid with streaks on it ok";
    ASSERT_EQ(sentence60.size(), 60u);
    // With no space to cut at, the word itself is cut after 52 characters.
    const std::string word60(60, 'x');
    // Takes 180 bytes for 60 characters. A limit counted in bytes would cut inside the 18th
    // character, so this case proves that whole characters are counted.
    std::string accented;
    for (int index = 0; index < 60; ++index)
        accented += "e\xCC\x81"; // e and a combining acute: one character of three bytes
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"", untitled},
        {" \n \n  ", untitled},
        {"/make #drive", untitled},
        {"#tag /cmd hello world", "hello world"},
        {"  hello   world  ", "hello world"},
        {"first line\nsecond line", "first line"},
        // The tag and the word after the line break are one word, so both go.
        {"ship it #now\nplease", "ship it"},
        {std::string(52, 'a'), std::string(52, 'a')},
        {sentence60, "Make the habit list show a weekly grid with streaks…"},
        {word60, std::string(52, 'x') + "…"},
        {accented, tarvik::text::prefix(accented, 52) + "…"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikVersionSummary::line(each.text), each.line) << each.text;
    // 52 characters and the ellipsis, which counts as one character although it takes three bytes.
    EXPECT_EQ(tarvik::text::graphemeCount(TarvikVersionSummary::line(word60)), 53u);
    EXPECT_EQ(TarvikVersionSummary::line(sentence60).find(" …"), std::string::npos);
}

TEST(VersionRecord, TheSampleForksAfterTheThirdBuildWithNewIdsEachReading)
{
    const auto first = TarvikVersion::sampleFork();
    const auto second = TarvikVersion::sampleFork();
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(second.size(), 5u);
    const std::vector<std::string> names{"1.0 (1)", "1.0 (2)", "1.0 (3)", "1.0 (4)", "1.0 (5)"};
    // The row each version was built from, counted from 0; none for the first build.
    const std::vector<int> parents{-1, 0, 1, 2, 2};
    // Names, messages and times must agree between the two readings, while parent links are
    // checked against ids of the same reading. Rows 3 and 4 both point to row 2, which makes the
    // fork.
    for (std::size_t row = 0; row < first.size(); ++row) {
        EXPECT_EQ(first[row].name, names[row]);
        EXPECT_EQ(first[row].name, second[row].name);
        EXPECT_EQ(first[row].message, second[row].message);
        EXPECT_EQ(first[row].time, second[row].time);
        EXPECT_EQ(first[row].isCurrent, row == 4);
        EXPECT_FALSE(first[row].document);
        EXPECT_EQ(first[row].parentID, parents[row] < 0 ? std::nullopt : std::optional(first[parents[row]].id));
        EXPECT_NE(first[row], second[row]);
        EXPECT_NE(first[row].id, second[row].id);
    }
    EXPECT_EQ(first[4].message, "Streak bar kept");
    EXPECT_EQ(first[3].time, "Yesterday");

    TarvikVersion withDocument = first[0];
    // From here on only the document differs, so these checks show that equality and hash both
    // take it into account.
    withDocument.document = TarvikAppDocument{.name = "Habits"};
    EXPECT_NE(withDocument, first[0]);
    TarvikVersion copy = withDocument;
    EXPECT_EQ(copy, withDocument);
    EXPECT_EQ(std::hash<TarvikVersion>{}(copy), std::hash<TarvikVersion>{}(withDocument));
    EXPECT_NE(std::hash<TarvikVersion>{}(first[0]), std::hash<TarvikVersion>{}(withDocument));
}

TEST(VersionHistory, EachDocumentBecomesTheCurrentVersionBuiltFromTheOneShownBefore)
{
    auto now = std::chrono::system_clock::time_point(std::chrono::hours(1000));
    // The clock captures now by reference, so changing the variable moves the history's time. It
    // must outlive the history.
    TarvikVersionHistory history([&now] { return now; });
    const TarvikAppDocument habits{.name = "Habits"};
    const TarvikVersion first = history.keep(habits);
    EXPECT_EQ(first.name, "1.0 (1)");
    EXPECT_EQ(first.message, "Habits") << "without a brief the app's name labels it";
    EXPECT_FALSE(first.parentID);
    now += std::chrono::hours(3);
    const TarvikVersion second = history.keep(TarvikAppDocument{.name = "Habits 2"}, "#ui add a /streak streak bar");
    EXPECT_EQ(second.name, "1.0 (2)");
    // The tag and the command are dropped from the brief, just as in a summary line.
    EXPECT_EQ(second.message, "add a streak bar");
    EXPECT_EQ(second.parentID, first.id);

    // Running the first and building again forks the history there.
    EXPECT_EQ(history.makeCurrent(first.id), habits);
    // An unknown id gives nothing and leaves the current version alone: the next one is still
    // built from the first.
    EXPECT_EQ(history.makeCurrent(tarvik::Uuid::random()), std::nullopt);
    const TarvikVersion third = history.keep(TarvikAppDocument{.name = "Habits 3"}, "dark theme");
    EXPECT_EQ(third.parentID, first.id);

    now += std::chrono::minutes(5);
    const auto listed = history.versions();
    ASSERT_EQ(listed.size(), 3u);
    // Ages are worked out when listing. The first version is 3 hours and 5 minutes old by now, and
    // the odd minutes are dropped.
    EXPECT_EQ(listed[0].time, TarvikL10n::s("versions.time.hours", {3}));
    EXPECT_EQ(listed[2].time, TarvikL10n::s("versions.time.minutes", {5}));
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& each) { return each.isCurrent; }), 1);
    EXPECT_TRUE(listed[2].isCurrent);
}

TEST(VersionHistory, TimeTextsAndTheBoundOnKeptVersions)
{
    // The cases sit on the edges between units: 59 seconds is still now and 60 is a minute, 3599
    // is 59 minutes and 3600 an hour. A time ahead of the clock, as -5, also reads as now.
    const struct {
        long long seconds;
        std::string text;
    } cases[] = {
        {-5, TarvikL10n::s("versions.time.now")},
        {59, TarvikL10n::s("versions.time.now")},
        {60, TarvikL10n::s("versions.time.minutes", {1})},
        {3599, TarvikL10n::s("versions.time.minutes", {59})},
        {3600, TarvikL10n::s("versions.time.hours", {1})},
        {86400, TarvikL10n::s("versions.time.yesterday")},
        {2 * 86400, TarvikL10n::s("versions.time.days", {2})},
    };
    for (const auto& each : cases)
        EXPECT_EQ(TarvikVersionHistory::timeText(std::chrono::seconds(each.seconds)), each.text) << each.seconds;
    // One literal text, because the cases above compare lookups with lookups.
    EXPECT_EQ(TarvikL10n::s("versions.time.days", {2}), "2 days ago");

    TarvikVersionHistory history;
    // Three more than fit, so the oldest three drop out. Numbering carries on regardless: the list
    // starts at build 4 and ends at the maximum plus 3.
    for (std::size_t index = 0; index < TarvikVersionHistory::maximumVersions + 3; ++index)
        history.keep(TarvikAppDocument{.name = "App " + std::to_string(index)});
    const auto listed = history.versions();
    ASSERT_EQ(listed.size(), TarvikVersionHistory::maximumVersions);
    EXPECT_EQ(listed.front().name, "1.0 (4)");
    EXPECT_EQ(listed.back().name, "1.0 (" + std::to_string(TarvikVersionHistory::maximumVersions + 3) + ")");
}

} // namespace versionTests
