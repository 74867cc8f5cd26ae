#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/MissionRunner.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"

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
        start(shippedRecordings(std::chrono::milliseconds(1)));
        user = signIn("ada@example.org");
        pointClientsHere();
    }

    SignedIn user;
    TarvikMacChatRun::Connection connection{TarvikMacChatRun::Connection::standard()};
};

TEST_F(OfflineTasksTest, ASkillAndAnAgentAreWrittenFromTheirRecordings)
{
    const TarvikSkill skill = TarvikOrbSkillIntake::fromDescription("Always check the arithmetic.", user.access,
                                                                    "Claude Haiku 4.5", {}, connection);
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
    const std::string access = user.access;
    const TarvikMissionRunner runner{folder.path(), [access] { return std::optional(access); }, {}, std::nullopt};
    const TarvikRun run = runner.run("Write hello.py that prints a greeting", "Claude Haiku 4.5",
                                     TarvikMissionLaunch::contract(), TarvikMissionLaunch::grant(),
                                     TarvikBudget::mission(), {});

    EXPECT_EQ(folder.read("hello.py"), "print(\"Hello from a replayed mission\")\n");
    ASSERT_EQ(run.verifications.size(), 1u);
    EXPECT_FALSE(run.verifications[0].isSelfJudged());
    if (!TarvikMacHere::boundaryAvailable())
        GTEST_SKIP() << "the boundary for commands cannot be put up on this machine, so hello.py never ran";
    std::vector<std::string> names;
    for (const TarvikRunRecord& record : run.events)
        names.emplace_back(record.event.caseName());
    EXPECT_EQ(std::count(names.begin(), names.end(), "toolCalled"), 2) << "it wrote the file and ran it";
    EXPECT_EQ(run.outcome(), TarvikVerificationStatus::verified) << run.stoppedBecause.value_or("");
    for (const auto& condition : run.verifications[0].contract.all())
        EXPECT_EQ(condition.met, std::optional(true)) << condition.id;
}

} // namespace tarvik::testing
