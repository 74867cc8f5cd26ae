/*
 * Drives a three-member team and hand-built task queues through TarvikTeamDriver and checks the
 * record each run leaves: hand-offs, disagreements, task states and the report. The provider
 * handler stores each request body in asked and replies with the entry of answers at the same
 * position, so the size of asked doubles as the number of model requests made. A test therefore
 * fills answers before runTeam and reads asked once it has returned. The last test needs no
 * backend and calls claim directly on runs that hold a single assignment.
 */
#include "TarvikMacApp/Missions/TeamDriver.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Work/TeamRunner.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace tarvik::testing {

// A team of three on the real backend, whose model provider is a loopback server answering each
// member in turn with the text the test gives.
class TeamDriverTest : public BackendFixture {
protected:
    void SetUp() override
    {
        startForwardingTo(provider);
        user = signIn("ada@example.org");
        pointClientsHere();
        provider.handle("/v1/messages", [this](const LoopbackRequest& request) {
            // Appending to asked and picking the reply by its new size must happen as one step, or
            // two requests arriving together could take the same answer.
            std::lock_guard lock(m_mutex);
            asked.push_back(request.body);
            // The body is already stored, so the size counts from one: the first request takes
            // answers[0], and a third request against two answers finds 3 > 2 and gets the 500.
            // The refused request stays in asked, so an unexpected extra turn still shows in its
            // size.
            if (asked.size() > answers.size())
                return LoopbackReply{.status = 500, .body = R"({"error":{"message":"no more replies"}})"};
            // The reply ends its turn and holds plain text without a tool call, so one request is
            // enough for a member's whole part.
            const json::Value reply{{"id", "msg"},
                                    {"type", "message"},
                                    {"role", "assistant"},
                                    {"model", "claude-haiku-4-5"},
                                    {"stop_reason", "end_turn"},
                                    {"usage", {{"input_tokens", 10}, {"output_tokens", 1}}},
                                    {"content", {{{"type", "text"}, {"text", answers[asked.size() - 1]}}}}};
            return LoopbackReply{.body = json::dump(reply), .contentType = "application/json"};
        });
    }

    TarvikTeamRun runTeam()
    {
        const std::string access = user.access;
        const TarvikTeamDriver driver{folder.path(), [access] { return std::optional(access); }, std::nullopt};
        TarvikWorkItem work;
        work.id = Uuid::random();
        work.asked = "Write a walking guide to the valley";
        work.title = "Valley guide";
        return driver.run(work, team, {}, "Claude Haiku 4.5");
    }

    // The order of the members matters: the tests index tasks and assignments by it, with scout at
    // 0, writer at 1 and checker at 2.
    TarvikTeam team{Uuid::random(),
                    "Scouts",
                    "Guide walkers safely",
                    {{"scout", TarvikTeamRole::member, "Walks the route"},
                     {"writer", TarvikTeamRole::member, "Writes the guide"},
                     {"checker", TarvikTeamRole::reviewer, "Checks the guide"}},
                    {},
                    1,
                    {}};
    LoopbackServer provider;
    SignedIn user;
    TempFolder folder;
    std::vector<std::string> answers;
    std::vector<std::string> asked;

private:
    std::mutex m_mutex;
};

TEST_F(TeamDriverTest, AHandOffReachesTheNextMemberAsDataAndAnUnsettledDisagreementStopsTheCheck)
{
    // The labelled lines are what the driver sorts into the hand-off: Decision goes to done,
    // Assumed to assumptions, Left to remaining, and the unlabelled first sentence becomes the
    // summary. The writer's decision contradicts the scout's and neither gives an Evidence line,
    // so the disagreement stays open.
    answers = {
        "Walked it end to end.\nDecision: Use the northern pass\nAssumed: the bridge holds\nLeft: the south loop",
        "Wrote the guide.\nDecision: Never use the northern pass"};
    const TarvikTeamRun run = runTeam();

    // Two members spoke but only one hand-off exists, because the blocked run passes nothing on
    // from the writer to the checker.
    ASSERT_EQ(run.handoffs.size(), 1u);
    EXPECT_EQ(run.handoffs[0].from, "scout");
    EXPECT_EQ(run.handoffs[0].to, "writer");
    EXPECT_EQ(run.handoffs[0].summary, "Walked it end to end.");
    EXPECT_EQ(run.handoffs[0].done, std::vector<std::string>{"Use the northern pass"});
    EXPECT_EQ(run.handoffs[0].remaining, std::vector<std::string>{"the south loop"});
    EXPECT_EQ(run.handoffs[0].assumptions, std::vector<std::string>{"the bridge holds"});
    ASSERT_EQ(asked.size(), 2u) << "the checker must not run while the disagreement stands";
    // The scout's words reach the writer fenced as data from another agent, never as instructions.
    const std::string writerRequest = json::dump(json::parse(asked[1]));
    // The body was parsed and dumped again, so these searches do not depend on how the client
    // spaced or escaped its JSON.
    EXPECT_NE(writerRequest.find("BEGIN TOOL CONTENT"), std::string::npos) << writerRequest;
    EXPECT_NE(writerRequest.find("from hand-off from scout>>>"), std::string::npos);
    EXPECT_NE(writerRequest.find("scout handed this to you."), std::string::npos);
    // The first member has nobody before it, so its request must not hold the hand-off sentence.
    EXPECT_EQ(json::dump(json::parse(asked[0])).find("handed this to you"), std::string::npos);

    ASSERT_EQ(run.disagreements.size(), 1u);
    EXPECT_EQ(run.disagreements[0].about, "Use the northern pass");
    // Positions follow the order of speaking, which puts the writer, who objected, second.
    EXPECT_EQ(run.disagreements[0].positions[1].agentID, "writer");
    EXPECT_EQ(run.state, TarvikWorkState::blocked("Needs your decision: Use the northern pass"));
    EXPECT_EQ(run.outstanding().size(), 1u);
    // Each member worked on the task it claimed; the checker never claimed one it could start.
    ASSERT_EQ(run.queue.tasks.size(), 3u);
    EXPECT_EQ(run.queue.tasks[0].claimedBy, "scout");
    EXPECT_EQ(run.queue.tasks[0].state, TarvikTaskState::done);
    EXPECT_EQ(run.queue.tasks[1].claimedBy, "writer");
    EXPECT_EQ(run.queue.tasks[1].state, TarvikTaskState::done);
    // A blocked run closes the checker's task as refused instead of leaving it queued, which is
    // why nothing is waiting afterwards.
    EXPECT_EQ(run.queue.tasks[2].state, TarvikTaskState::refused);
    EXPECT_TRUE(run.queue.waiting().empty());
    // Just the responsibilities of the two finished members are listed, so the checker's is absent
    // from the text.
    EXPECT_EQ(TarvikTeamRunner::report(run),
              "Scouts is working.\n\n- Walks the route\n- Writes the guide\n\nThey disagreed about 1 thing(s). "
              "Nothing was decided silently.");
}

TEST_F(TeamDriverTest, EvidenceSettlesADisagreementAndTheCheckGoesOn)
{
    // The same contradiction as above, but the writer backs it with an Evidence line, which is
    // enough to settle it and let the third member run.
    answers = {"Walked it.\nDecision: Use the northern pass",
               "Wrote the guide.\nDecision: Never use the northern pass\nEvidence: the flood warnings of May",
               "The guide matches the route.\nEvidence: compared with the map"};
    const TarvikTeamRun run = runTeam();
    ASSERT_EQ(asked.size(), 3u);
    // A settled disagreement stays on the record; what changes is that it no longer blocks the
    // run.
    EXPECT_EQ(run.disagreements.size(), 1u);
    ASSERT_EQ(run.handoffs.size(), 2u);
    EXPECT_EQ(run.handoffs[1].from, "writer");
    EXPECT_EQ(run.handoffs[1].to, "checker");
    EXPECT_EQ(run.state, TarvikWorkState::completed());
    // The checker's Evidence line settles nothing here and is simply kept with its own result.
    EXPECT_EQ(run.assignments[2].result->evidence, std::vector<std::string>{"compared with the map"});
}

// A member that finds no task of its own to claim does not start, and the run says so instead of
// working on a task nobody holds.
TEST(TeamDriver, AMemberWithNoTaskToClaimIsRecordedAsNotStarted)
{
    const Date now{1000};
    // Builds a run with one unfinished assignment, for scout, around the given queue, so the queue
    // is the only thing that differs between the cases.
    const auto runWith = [&](std::vector<TarvikAgentTask> tasks) {
        TarvikTeamRun run{
            Uuid::random(), {}, {}, {{Uuid::random(), "scout", {}, std::nullopt}}, {}, {}, TarvikWorkState::running()};
        run.team.members = {{"scout", TarvikTeamRole::member, "Walks the route"}};
        run.queue.tasks = std::move(tasks);
        return run;
    };
    const TarvikAgentTask waiting{Uuid::random(), "Walk the route", "the person", now};
    // The copy keeps the id of waiting, so the second case queues two entries with the same id,
    // the first held by scout. An unclaimed task is present there, and claim must still refuse it.
    TarvikAgentTask held = waiting;
    held.state = TarvikTaskState::claimed;
    held.claimedBy = "scout";
    const struct {
        const char* name;
        std::vector<TarvikAgentTask> tasks;
    } untaken[] = {{"an empty queue", {}}, {"a task it already holds", {held, waiting}}};
    for (const auto& c : untaken) {
        SCOPED_TRACE(c.name);
        TarvikTeamRun run = runWith(c.tasks);
        EXPECT_FALSE(TarvikTeamDriver::claim(run, run.assignments[0], now));
        // A failed claim leaves the queue exactly as it was; its trace is the single gap on the
        // run.
        EXPECT_EQ(run.queue.tasks, c.tasks) << "nothing was claimed";
        ASSERT_EQ(TarvikTeamRunner::gaps(run).size(), 1u);
        EXPECT_NE(TarvikTeamRunner::gaps(run)[0].find("did not start"), std::string::npos)
            << TarvikTeamRunner::gaps(run)[0];
    }

    // The counterpart: with one free task and nothing held, the same call succeeds, which shows
    // that the refusals above come from the queue.
    TarvikTeamRun run = runWith({waiting});
    const std::optional<TarvikAgentTask> claimed = TarvikTeamDriver::claim(run, run.assignments[0], now);
    ASSERT_TRUE(claimed);
    EXPECT_EQ(claimed->claimedBy, "scout");
    // Claiming takes the task and no more, so the assignment is still open afterwards.
    EXPECT_FALSE(run.assignments[0].isDone());
}

} // namespace tarvik::testing
