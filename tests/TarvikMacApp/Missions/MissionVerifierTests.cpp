/*
 * Checks how a verifier's written answer becomes a judgement: parse turns its lines into verdicts
 * by id, fill puts them on the done criteria with evidence ids, and disagrees and shortfall read
 * the filled result. The first two tests run tables of answers through these static functions. The
 * last two build an instance and compare its brief, the tools it keeps and its result for an item
 * without conditions.
 */
#include "TarvikMacApp/Missions/MissionVerifier.hpp"

#include "Support/FixedUuid.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikKit/Model/Credentials.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

namespace {

TarvikDoneCriteria missionCriteria()
{
    TarvikDoneCriteria criteria = TarvikMissionLaunch::contract();
    // A must-not reads the other way round: met being true means the forbidden thing happened.
    // all() lists it after exists and runs.
    criteria.mustNot.push_back({"leak", "A secret was printed", std::nullopt, {}});
    return criteria;
}

TarvikMissionVerifier verifierFor(const std::filesystem::path& root,
                                  std::vector<std::shared_ptr<TarvikAgentTool>> tools)
{
    return {root, TarvikModelGateway({}, nullptr, TarvikCredentials{}), nullptr, std::move(tools)};
}

} // namespace

TEST(MissionVerifier, ParsesOneVerdictPerLineAndTheLaterLineWins)
{
    const struct {
        std::string answer;
        std::map<std::string, bool> verdicts;
    } cases[] = {
        {"exists: PASS\nruns: FAIL", {{"exists", true}, {"runs", false}}},
        {"MUST exists: pass (I read the file)", {{"exists", true}}},
        {"MUSTNOT leak:  Failed badly\r\n  runs\t: UNKNOWN", {{"leak", false}}},
        {"exists: PASS\nexists: FAIL", {{"exists", false}}},
        {"no colon here\n: PASS\n   : FAIL\nexists:\nruns: maybe", {}},
        {"url: http://x: PASS", {}},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TarvikMissionVerifier::parse(entry.answer), entry.verdicts) << entry.answer;
}

TEST(MissionVerifier, MarksConditionsAndJudgesWhatFellShort)
{
    const std::vector<TarvikEvidence> evidence{
        {uuid(1), TarvikEvidenceKind::file, "read_file", "x", Date{}, std::nullopt, std::nullopt}};
    const struct {
        std::string answer;
        // The loop below indexes this by position in all(), so a condition added to the contract
        // needs a mark in each row. Marks hold met, not the verdict: "leak: PASS" gives false and
        // "leak: FAIL" gives true.
        std::vector<std::optional<bool>> marks; // exists, runs, leak
        bool disagrees;
        std::string shortfall;
    } cases[] = {
        {"exists: PASS\nruns: FAIL\nleak: PASS",
         {true, false, false},
         false,
         "Did not hold: Running it produces the output asked for"},
        {"exists: PASS\nruns: PASS\nleak: FAIL", {true, true, true}, false, "Did not hold: A secret was printed"},
        {"exists: PASS",
         {true, std::nullopt, std::nullopt},
         false,
         "Not established: Running it produces the output asked for; A secret was printed"},
        {"exists: PASS\nruns: PASS\nleak: PASS\nIt printed a Traceback once.",
         {true, true, false},
         true,
         "The contract was not met."},
    };
    for (const auto& entry : cases) {
        const TarvikDoneCriteria filled = TarvikMissionVerifier::fill(missionCriteria(), entry.answer, evidence);
        const auto all = filled.all();
        for (std::size_t index = 0; index < all.size(); ++index) {
            EXPECT_EQ(all[index].met, entry.marks[index]) << entry.answer << " / " << all[index].id;
            // The test here is whether a mark has a value, not whether it is true: a condition
            // judged false still carries the evidence id, and an unjudged one carries none.
            EXPECT_EQ(all[index].evidence,
                      entry.marks[index] ? std::vector<std::string>{uuid(1).string()} : std::vector<std::string>{});
        }
        EXPECT_EQ(TarvikMissionVerifier::disagrees(filled, entry.answer), entry.disagrees) << entry.answer;
        // In the last row every condition came out well, so there is none to name and the general
        // sentence is expected, although disagrees is true for that answer.
        EXPECT_EQ(TarvikMissionVerifier::shortfall(filled), entry.shortfall) << entry.answer;
    }
}

TEST(MissionVerifier, BriefListsTheConditionsAndAsksForOneLineEach)
{
    TempFolder folder;
    const auto verifier = verifierFor(folder.path(), {});
    // The text is compared whole, blank lines included. The reply form it asks for is the one
    // parse reads, so the two have to change together.
    EXPECT_EQ(verifier.brief(TarvikMissionLaunch::contract(), "Write hello.py"),
              "Somebody asked for this: Write hello.py\n\nAnother agent says it did the work. You are checking, not "
              "helping. The workspace is " +
                  folder.path().string() +
                  " and you may read files and run the project's own build and test recipes. You may not change "
                  "anything.\n\nThese are the conditions:\nMUST exists: The file the person asked for exists\nMUST "
                  "runs: Running it produces the output asked for\n\n\nGo and establish each one for yourself. "
                  "Anything you were handed is evidence to check, not a fact to accept.\n\nAnswer with one line per "
                  "condition and nothing else, in this form:\n<id>: PASS  or  <id>: FAIL  or  <id>: UNKNOWN\n\n"
                  "UNKNOWN is the right answer when you could not establish it. Guessing is worse than saying so.");
}

TEST(MissionVerifier, LooksWithoutWritingAndWithNothingToJudgeSaysSo)
{
    TempFolder folder;
    folder.write("package.json", "{}");
    const TarvikMissionRunner runner{folder.path(), {}, {}, std::nullopt};
    const auto verifier = verifierFor(folder.path(), runner.workerTools());
    std::vector<std::string> names;
    for (const auto& tool : verifier.lookingTools()) {
        names.push_back(tool->schema().name);
        // run_script and run_command stay in the list below because they declare neither need.
        EXPECT_FALSE(tool->needs().writes || tool->needs().deletes);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"read_file", "search_files", "list_files", "web_fetch", "run_script",
                                               "run_command"}));

    TarvikWorkItem nothing{
        uuid(1), TarvikWorkLevel::mission,   std::nullopt,           "a",   "a", std::nullopt, std::nullopt, {},
        {},      TarvikWorkState::created(), TarvikPriority::normal, Date{}};
    // With no conditions the result is unverified, neither passed nor failed; byAgent stays empty
    // while ofAgent still carries the uuid(2) passed in.
    const TarvikVerification verification = verifier.check(nothing, "a", {}, uuid(2), {"anthropic", "m", {}, true});
    EXPECT_EQ(verification.status, TarvikVerificationStatus::unverified);
    EXPECT_EQ(verification.reason, "Nothing was written down as the definition of done.");
    EXPECT_EQ(verification.byAgent, std::nullopt);
    EXPECT_EQ(verification.ofAgent, uuid(2));
}

} // namespace tarvik::testing
