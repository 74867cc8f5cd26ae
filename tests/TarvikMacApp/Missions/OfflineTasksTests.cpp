/*
 * Runs skill writing, agent writing, a single-worker mission and a team mission from end to end
 * against a backend started for each test. The fixture signs a person in, and the tests hand that
 * access token to the code under test. Both missions work in a temporary folder and are judged in
 * two stages: first the file they left there, then the verdict, which is checked only where
 * commands can be run.
 */
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Missions/TeamMission.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikBackend/BackendOptions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace tarvik::testing {

// The application's own tasks against the local backend with no provider at all: the recordings
// it ships answer each of them, so that something new can still be made offline.
class OfflineTasksTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // The backend has to be up before anyone can sign in to it, and the tests rely on both the
        // token and the redirected clients.
        start(shippedRecordings(std::chrono::milliseconds(1)));
        user = signIn("ada@example.org");
        pointClientsHere();
    }

    SignedIn user;
    // Initialised with the fixture object, so before SetUp runs. The skill and agent test passes
    // it on; the missions are not given it.
    TarvikMacChatRun::Connection connection{TarvikMacChatRun::Connection::standard()};
};

TEST_F(OfflineTasksTest, ASkillAndAnAgentAreWrittenFromTheirRecordings)
{
    const TarvikSkill skill = TarvikOrbSkillIntake::fromDescription("Always check the arithmetic.", user.access,
                                                                    "Claude Haiku 4.5", {}, connection);
    // The expected name comes from the recording and has nothing to do with the arithmetic in the
    // request, so this shows that a reply was read into a skill, not that it suits the
    // description.
    EXPECT_EQ(skill.name, "Replayed habit");
    EXPECT_NE(skill.summary.find("replayed model"), std::string::npos);

    const auto agent = TarvikOrbBuilderReader::written("Someone who keeps my invoices in order", user.access,
                                                       "Claude Haiku 4.5", {}, connection);
    EXPECT_EQ(agent.name, "Replay Helper");
    EXPECT_NE(agent.summary.find("replayed model"), std::string::npos);
}

// The recorded worker writes hello.py and runs it; the recorded verifier passes both conditions,
// which holds only where the command really ran.
TEST_F(OfflineTasksTest, AMissionWritesHelloRunsItAndIsVerified)
{
    TempFolder folder;
    // A local copy lets the lambda capture the token by value, so the callback doesn't depend on
    // the fixture. It returns the same token at each call.
    const std::string access = user.access;
    const TarvikMissionRunner runner{folder.path(), [access] { return std::optional(access); }, {}, std::nullopt};
    const TarvikRun run = runner.run("Write hello.py that prints a greeting", "Claude Haiku 4.5",
                                     TarvikMissionLaunch::contract(), TarvikMissionLaunch::grant(),
                                     TarvikBudget::mission(), {});

    EXPECT_EQ(folder.read("hello.py"), "print(\"Hello from a replayed mission\")\n");
    // Stops the test here on a mismatch, since the next line indexes the first verification.
    ASSERT_EQ(run.verifications.size(), 1u);
    EXPECT_FALSE(run.verifications[0].isSelfJudged());
    // Comes after the file checks so that writing is still tested on a machine without the
    // boundary. The skip leaves the test at once, and the checks below need the command to have
    // run.
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "the boundary for commands cannot be put up on this machine, so hello.py never ran";
    std::vector<std::string> names;
    for (const TarvikRunRecord& record : run.events)
        names.emplace_back(record.event.caseName());
    // An exact count, so a repeated or additional tool call in the run's events fails too.
    EXPECT_EQ(std::count(names.begin(), names.end(), "toolCalled"), 2) << "it wrote the file and ran it";
    EXPECT_EQ(run.outcome(), TarvikVerificationStatus::verified) << run.stoppedBecause.value_or("");
    for (const auto& condition : run.verifications[0].contract.all())
        EXPECT_EQ(condition.met, std::optional(true)) << condition.id;
}

// Each member of a built-in team is answered by the recorded member, which writes hello.py and runs
// it; the verdict then agrees with the conditions it printed.
TEST_F(OfflineTasksTest, ATeamMissionIsCarriedThroughAndItsVerdictAgreesWithItsChecks)
{
    TempFolder folder;
    const std::string access = user.access;
    // The same string names the team and is the text looked up, so the two can't drift apart. The
    // escape is the middle dot between the members.
    const std::string named = "Luna \u00B7 Atlas \u00B7 Forge";
    const TarvikOrbTeam own{tarvik::Uuid::random(), named, {"luna", "atlas", "forge"}, {}, "", tarvik::Date{}};
    const auto team = TarvikTeamMission::find(named, TarvikTeamMission::teams({own}));
    // Has to stop the test when nothing is found, because team is dereferenced for the run.
    ASSERT_TRUE(team);
    const TarvikTeamMission mission{folder.path(), [access] { return std::optional(access); }, {}, std::nullopt};
    const TarvikRun run = mission.run("write a python script that prints a greeting", *team, "Claude Haiku 4.5",
                                      TarvikMissionLaunch::contract(), TarvikBudget::mission(), {});

    // Checked before the content so that a mission that ended early shows its stop reason instead
    // of a mere text mismatch.
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "hello.py")) << run.stoppedBecause.value_or("");
    EXPECT_EQ(folder.read("hello.py"), "print(\"Hello from a replayed mission\")\n");
    ASSERT_EQ(run.verifications.size(), 1u) << run.stoppedBecause.value_or("");
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "the boundary for commands cannot be put up on this machine, so hello.py never ran";
    EXPECT_EQ(run.outcome(), TarvikVerificationStatus::verified) << run.stoppedBecause.value_or("");
    // The run state is checked apart from the outcome: one tells how the run ended, the other what
    // the verification concluded.
    EXPECT_EQ(run.runState, TarvikRunState::completed);
    for (const auto& condition : run.verifications[0].contract.all())
        EXPECT_EQ(condition.met, std::optional(true)) << condition.id;
}

} // namespace tarvik::testing
