#include "TarvikKit/Kernel/AgentInstance.hpp"

#include <gtest/gtest.h>

namespace {

using S = TarvikAgentState;

TEST(AgentInstance, BornCreatedAndRecordsOnlyAcceptedMoves)
{
    tarvik::ManualClock clock(tarvik::Date{50});
    TarvikAgentInstance agent(tarvik::Uuid::random(), "engineer", std::nullopt, std::nullopt, 0, clock);
    ASSERT_EQ(agent.history.size(), 1u);
    EXPECT_EQ(agent.history[0], TarvikAgentInstance::Entry(tarvik::Date{50}, "created", "created"));
    EXPECT_EQ(agent.state, S::created());

    clock.advance(5);
    EXPECT_FALSE(agent.transition(S::initializing(), "", clock));
    EXPECT_FALSE(agent.transition(S::failed("no model"), "model missing", clock));
    EXPECT_EQ(agent.state, S::failed("no model"));
    EXPECT_EQ(agent.history.back(), TarvikAgentInstance::Entry(tarvik::Date{55}, "failed", "model missing"));
    EXPECT_EQ(agent.history[1].because, "");

    const auto before = agent;
    auto refusal = agent.transition(S::running(), std::string(500, 'x'), clock);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->because, "a failed agent must go through recovery first");
    EXPECT_EQ(agent, before);
    EXPECT_TRUE(agent.isLive());
}

TEST(AgentInstance, LivenessEndsOnlyAtCompletedOrCancelled)
{
    for (const auto& state : {S::failed("x"), S::blocked(TarvikBlockReason::rule),
                              S::waiting(TarvikWaitReason::user), S::paused()})
        EXPECT_FALSE(state.isTerminal()) << state.name();
    EXPECT_TRUE(S::completed().isTerminal());
    EXPECT_TRUE(S::cancelled().isTerminal());
}

} // namespace
