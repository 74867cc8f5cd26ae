/*
 * Checks the sample lines made for a project id by reading the labelled ones back as records and
 * comparing the plain ones as text. The position of a line decides its type: testers, feedback,
 * distribution, account, brain summary, then stale entries. Links between records are checked too,
 * such as the first feedback naming the first tester.
 */
#include "TarvikMacApp/Entry/SampleRecords.hpp"

#include "TarvikKit/ProjectRecords/AppleAccount.hpp"
#include "TarvikKit/ProjectRecords/Distribution.hpp"
#include "TarvikKit/ProjectRecords/Tester.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace sampleRecordsTests {

// The JSON after `label` and one space, read back through the record's strict reader.
template <class Record>
Record readLine(const std::string& line, const std::string& label)
{
    // A non-fatal check, since gtest's fatal ones cannot be used in a function that returns a
    // value. Decoding goes on after a wrong label and may then throw.
    EXPECT_TRUE(line.starts_with(label + " ")) << line;
    return tarvik::json::decode<Record>(tarvik::json::parse(line.substr(label.size() + 1)));
}

TEST(SampleRecords, ShowTheBetaAccountAndBrainSamplesAsReadableLines)
{
    const tarvik::Uuid project = *tarvik::Uuid::parse("11111111-2222-4333-8444-555555555555");
    const std::vector<std::string> lines = TarvikSampleRecords::lines(project);
    // Adds up to 11 lines in the order checked below. It is fatal because the code after it
    // indexes up to `lines[7]` and takes the rest from 8 on.
    ASSERT_EQ(lines.size(), 3u + 2u + 1u + 1u + 1u + 3u);

    for (std::size_t index = 0; index < 3; ++index)
        EXPECT_EQ(readLine<TarvikBetaTester>(lines[index], "tester").projectID, project);
    const auto note = readLine<TarvikTesterFeedback>(lines[3], "feedback");
    EXPECT_EQ(note.testerID, readLine<TarvikBetaTester>(lines[0], "tester").id);
    (void)readLine<TarvikTesterFeedback>(lines[4], "feedback");
    // The one id passed in serves as the build's id as well as the project's.
    EXPECT_EQ(readLine<TarvikDistribution>(lines[5], "distribution").buildID, project);

    const auto account = readLine<TarvikAppleAccount>(lines[6], "account");
    EXPECT_FALSE(account.keyID.empty());
    EXPECT_EQ(lines[6].find("PRIVATE KEY"), std::string::npos);

    EXPECT_EQ(lines[7], "brain Habit tracker: 12 components, 11 edges, 5 decisions, 4 constraints, 5 events");
    EXPECT_EQ(std::vector(lines.begin() + 8, lines.end()),
              (std::vector<std::string>{"stale component sync", "stale edge sync->auth:depends",
                                        "stale edge sync->entry:writes"}));
}

} // namespace sampleRecordsTests
