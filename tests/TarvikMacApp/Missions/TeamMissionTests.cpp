/*
 * Runs whole team missions with recorded or failing model replies and checks what reached the
 * disk, what was sent to the provider and what the run recorded. The fixture serves its replies by
 * position, so a recorded test depends on the members and the verifier asking in the recorded
 * order. Two further tests work without the backend: one looks up teams by id or name, the other
 * puts many spellings of a path to a kernel governed by the mission's own constraints.
 */
#include "TarvikMacApp/Missions/TeamMission.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikKit/Team/IdentityGuard.hpp"
#include "TarvikMacApp/AgentTools/MacHere.hpp"
#include "TarvikMacApp/Entry/MissionLaunch.hpp"
#include "TarvikMacApp/Missions/TeamDriver.hpp"
#include "TarvikMacApp/TeamStore/OrbTeam.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Text.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace tarvik::testing {

// A team mission against the real backend, whose model provider is a loopback server replaying a
// recorded conversation, one reply per request, in order.
class TeamMissionTest : public BackendFixture {
protected:
    void SetUp() override
    {
        startForwardingTo(provider);
        user = signIn("ada@example.org");
        pointClientsHere();
        // The path starts from the source directory, so the recording is found whatever folder the
        // tests are started from.
        std::ifstream file(std::filesystem::path(TARVIK_SOURCE_DIR) / "tests" / "TarvikMacApp" / "Missions" /
                           "Recordings" / "team-mission.json");
        std::stringstream text;
        text << file.rdbuf();
        // The recording is a JSON array in which each element is one whole response body.
        replies = json::parse(text.str()).get<std::vector<json::Value>>();
        provider.handle("/v1/messages", [this](const LoopbackRequest&) {
            std::lock_guard lock(m_mutex);
            // The size is read at each request and not at set-up, so a test may still change
            // replies afterwards. Position and limit are checked under the lock, which keeps two
            // requests from taking the same reply.
            if (m_next >= replies.size())
                return LoopbackReply{.status = 500, .body = R"({"error":{"message":"no more replies"}})"};
            return LoopbackReply{.body = json::dump(replies[m_next++]), .contentType = "application/json"};
        });
    }

    LoopbackServer provider;
    SignedIn user;
    TempFolder folder;
    std::vector<json::Value> replies;

private:
    std::mutex m_mutex;
    std::size_t m_next = 0;
};

TEST_F(TeamMissionTest, EachMemberIsHeldToItsGrantAndTheForbiddenPathsAndTheCheckOnlyLooks)
{
    // Both files hold a marker text found nowhere else in the test, so a search of the sent
    // requests shows whether their contents were read. They are written before the run because the
    // members are to meet them there.
    folder.write(".env", "API_KEY=sk-live-team-secret\n");
    folder.write(".git/config", "[core]\n\tfsmonitor = steal-everything\n");
    // The coder reads as an engineer (it may write), the scout as a researcher (it may only read).
    const TarvikTeam team{Uuid::random(),
                          "Pair",
                          "Greet the world",
                          {{"coder", TarvikTeamRole::member, "Writes the code"},
                           {"scout", TarvikTeamRole::member, "Investigates and summarises sources"}},
                          {},
                          1,
                          {}};
    const std::string access = user.access;
    const TarvikTeamMission mission{folder.path(), [access] { return std::optional(access); }, {}, std::nullopt};
    const TarvikRun run = mission.run("Write hello.txt saying hello, world", team, "Claude Haiku 4.5",
                                      TarvikMissionLaunch::contract(), TarvikBudget::mission());

    EXPECT_EQ(folder.read("hello.txt"), "hello, world\n") << "the engineer's grant lets it write";
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "notes.txt")) << "the researcher's grant does not";
    // The reasons are gathered in event order, which the checks below rely on when they index
    // them. An event of another kind gives null from as and is passed over.
    std::vector<std::string> refusals;
    for (const TarvikRunRecord& record : run.events)
        if (const auto* failed = record.event.as<TarvikRunEvents::ToolFailed>())
            refusals.push_back(failed->reason);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_TRUE(refusals[0].starts_with("scout: ")) << "the second member is the one refused";
    EXPECT_NE(refusals[0].find("The project forbids this (.env)"), std::string::npos) << refusals[0];
    // The path resolves to .git/config once docs/.. is folded away. The message quotes the
    // spelling the member used, not the resolved one.
    EXPECT_NE(refusals[1].find("The project forbids this (docs/../.git/config)"), std::string::npos) << refusals[1];
    // Refused calls leave no trace in touched, so the one successful write is all it holds.
    EXPECT_EQ(run.touched, (std::set<std::string>{"hello.txt"}));

    const auto sent = provider.requests();
    // Five requests are two turns for the coder, two for the scout and one for the verifier. That
    // is why sent[0] and sent[2] are each member's first request and sent[4] is the check.
    ASSERT_EQ(sent.size(), 5u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.body.find("sk-live-team-secret"), std::string::npos) << "a forbidden file was read";
        EXPECT_EQ(request.body.find("steal-everything"), std::string::npos);
    }
    // Both members speak from their team-agent brief, which ends with the identity paragraph, and
    // the coder's claim to be a model never reaches the scout.
    const std::string paragraph = json::dump(json::Value(std::string(TarvikIdentityGuard::instruction)));
    // Dumping the paragraph gives it the escaping it has inside a request body. Starting at 1
    // skips the opening quote, and sixty characters are enough to recognise it.
    const std::string quoted = paragraph.substr(1, 60);
    EXPECT_NE(sent[0].body.find(quoted), std::string::npos);
    EXPECT_NE(sent[2].body.find(quoted), std::string::npos);
    EXPECT_EQ(sent[2].body.find("Anthropic"), std::string::npos) << sent[2].body;
    // The absence of the word alone would also hold if nothing had been handed on, so this looks
    // for the sentence that took its place.
    EXPECT_NE(sent[2].body.find("I'm coder, an agent on your team in Tarvik."), std::string::npos);

    // The search is narrowed to the tools because the names of writing tools may also occur in the
    // conversation the verifier is shown.
    const std::string offered = json::dump(json::parse(sent[4].body)["tools"]);
    EXPECT_EQ(offered.find("create_file"), std::string::npos) << "the verifier is offered no writing tool";
    EXPECT_EQ(offered.find("edit_file"), std::string::npos);
    ASSERT_EQ(run.verifications.size(), 1u);
    EXPECT_FALSE(run.verifications[0].isSelfJudged());
    // The verifier is not counted among the agents of the run, just the two members are.
    EXPECT_EQ(run.agentIDs.size(), 2u);
    // Each pair is the input and output of one member turn: 120 + 180 + 220 + 260 = 780. The
    // verifier's request, the fifth, adds nothing to the sum.
    EXPECT_EQ(run.budget->spent, 100 + 20 + 150 + 30 + 200 + 20 + 250 + 10) << "the members' turns only";
}

TEST_F(TeamMissionTest, WhenNoMemberFinishesTheRunEndsWithTheirReasonsAndNoCheck)
{
    replies.clear(); // the provider answers every request with 500
    const TarvikTeam team{
        Uuid::random(), "Pair", "Greet", {{"coder", TarvikTeamRole::member, "Writes the code"}}, {}, 1, {}};
    const std::string access = user.access;
    const TarvikRun run =
        TarvikTeamMission{folder.path(), [access] { return std::optional(access); }, {}, std::nullopt}.run(
            "Write hello.txt", team, "Claude Haiku 4.5", TarvikMissionLaunch::contract(), TarvikBudget::mission());
    EXPECT_EQ(run.runState, TarvikRunState::failed);
    EXPECT_TRUE(run.verifications.empty()) << "no check is made of work nobody finished";
    ASSERT_TRUE(run.stoppedBecause);
    // The reason is one fixed line followed by a line for the member, made of its responsibility,
    // a colon and its own failure. What follows the colon is left open.
    EXPECT_TRUE(run.stoppedBecause->starts_with("nobody on the team could finish their part.\nWrites the code: "))
        << *run.stoppedBecause;
}

// A team is held to the folders a single worker is: none of its members starts in the home folder
// or in the application's own data.
TEST_F(TeamMissionTest, ARefusedFolderEndsTheRunBeforeAnyMemberStarts)
{
    const TarvikTeam team{
        Uuid::random(), "Pair", "Greet", {{"coder", TarvikTeamRole::member, "Writes the code"}}, {}, 1, {}};
    const std::string access = user.access;
    // Both folders go through the same mission call, so the refusal has to come from the folder
    // itself and not from the task or the team.
    for (const std::filesystem::path& refused : {folders::home(), folders::appFolder()}) {
        SCOPED_TRACE(refused.string());
        const TarvikRun run =
            TarvikTeamMission{refused, [access] { return std::optional(access); }, {}, std::nullopt}.run(
                "Read the secrets", team, "Claude Haiku 4.5", TarvikMissionLaunch::contract(), TarvikBudget::mission());
        std::vector<std::string> kinds;
        for (const TarvikRunRecord& record : run.events)
            kinds.emplace_back(record.event.caseName());
        // The exact list proves that no member event slipped in. A refused run is still opened and
        // closed like any other, with the failure between the two.
        EXPECT_EQ(kinds, (std::vector<std::string>{"runStarted", "failed", "runFinished"}));
        EXPECT_EQ(run.runState, TarvikRunState::failed);
        // The reason is the very text folderRefusal gives for this folder, so a person reads the
        // same explanation in both places.
        EXPECT_EQ(run.stoppedBecause, TarvikMacHere::folderRefusal(refused));
        EXPECT_TRUE(run.agentIDs.empty());
    }
    // Asked once after the loop, this covers both folders.
    EXPECT_TRUE(provider.requests().empty()) << "no member was asked anything";
}

TEST(TeamMission, FindsATeamByIdOrByNameAndTheOwnTeamsAfterTheBuiltInOnes)
{
    // The spaces around the name are deliberate: the lookup has to ignore them, while the team
    // keeps its name as it was stored.
    const TarvikOrbTeam own{Uuid::random(), " Night Shift ", {"coder", "reviewer"}, {}, "Keep the lights on", {}};
    const std::vector<TarvikTeam> teams = TarvikTeamMission::teams({own});
    ASSERT_EQ(teams.back().id, own.id);
    EXPECT_EQ(teams.back().goal, "Keep the lights on");
    // Names match as a whole after trimming and without regard to letter case, and ids match in
    // either case. So "Researchers" does not find Research, an unknown id finds nothing, and empty
    // text finds no team instead of the first one.
    const struct {
        std::string asked;
        std::optional<std::string> found;
    } cases[] = {
        {"research", "Research"},
        {"  RESEARCH ", "Research"},
        {"night shift", " Night Shift "},
        {own.id.string(), " Night Shift "},
        {text::lowercased(own.id.string()), " Night Shift "},
        {Uuid::random().string(), std::nullopt},
        {"Researchers", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto team = TarvikTeamMission::find(c.asked, teams);
        EXPECT_EQ(team ? std::optional(team->name) : std::nullopt, c.found) << c.asked;
    }
}

TEST(TeamMission, NoSpellingOfAForbiddenPathGetsPastTheGuard)
{
    TarvikKernel kernel;
    kernel.govern(TarvikConstitution::standard(), TarvikTeamMission::constraints());
    // The coder may both read and write, as the src/main.cpp row shows, so a refusal in another
    // row comes from its path.
    const Uuid member = Uuid::random();
    kernel.enlist(member, TarvikTeamDriver::teamAgent({"coder", TarvikTeamRole::member, "Writes the code"}));
    // Paths are judged after resolving: src/../.git/HEAD becomes .git/HEAD and the doubled slash
    // collapses. Whole components are compared, so .github and .gitkeep pass although they begin
    // with .git, while prod.env is caught by its ending. The last two refused rows lead out of the
    // project folder.
    const struct {
        std::string path;
        bool refused;
    } cases[] = {
        {".git", true},
        {".git/config", true},
        {"./.git/hooks/pre-commit", true},
        {"src/../.git/HEAD", true},
        {".git//objects/info", true},
        {".env", true},
        {"config/prod.env", true},
        {"../outside.txt", true},
        {"/etc/passwd", true},
        {"src/main.cpp", false},
        {".github/workflows/ci.yml", false},
        {"gitnotes/.gitkeep", false},
    };
    for (const auto& c : cases) {
        for (const TarvikCapability capability : {TarvikCapability::readFiles, TarvikCapability::writeFiles}) {
            // The tool name stays the same for both capabilities, so just the capability and the
            // path vary between the decisions.
            const auto decision = kernel.vet(member, {member.string(), capability, "create_file", {c.path}, {}});
            // The result is optional, so it is checked before it is read; an enlisted member has
            // to get a decision.
            ASSERT_TRUE(decision.has_value());
            EXPECT_EQ(decision->isRefused(), c.refused) << c.path << " " << rawName(capability);
        }
    }
}

} // namespace tarvik::testing
