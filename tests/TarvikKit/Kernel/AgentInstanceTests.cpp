#include "TarvikKit/Kernel/AgentInstance.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

namespace {

using State = TarvikAgentState;

TEST(AgentInstance, BornCreatedAndRecordsOnlyAcceptedMoves)
{
    tarvik::ManualClock clock(tarvik::Date{50});
    TarvikAgentInstance agent(tarvik::Uuid::random(), "engineer", std::nullopt, std::nullopt, 0, clock);
    ASSERT_EQ(agent.history.size(), 1u);
    EXPECT_EQ(agent.history[0], TarvikAgentInstance::Entry(tarvik::Date{50}, "created", "created"));
    EXPECT_EQ(agent.state, State::created());

    clock.advance(5);
    EXPECT_FALSE(agent.transition(State::initializing(), "", clock));
    EXPECT_FALSE(agent.transition(State::failed("no model"), "model missing", clock));
    EXPECT_EQ(agent.state, State::failed("no model"));
    EXPECT_EQ(agent.history.back(), TarvikAgentInstance::Entry(tarvik::Date{55}, "failed", "model missing"));
    EXPECT_EQ(agent.history[1].because, "");

    const auto before = agent;
    auto refusal = agent.transition(State::running(), std::string(500, 'x'), clock);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->because, "a failed agent must go through recovery first");
    EXPECT_EQ(agent, before);
    EXPECT_TRUE(agent.isLive());
}

TEST(AgentInstance, LivenessEndsOnlyAtCompletedOrCancelled)
{
    for (const auto& state : {State::failed("x"), State::blocked(TarvikBlockReason::rule),
                              State::waiting(TarvikWaitReason::user), State::paused()})
        EXPECT_FALSE(state.isTerminal()) << state.name();
    EXPECT_TRUE(State::completed().isTerminal());
    EXPECT_TRUE(State::cancelled().isTerminal());
}

TEST(AgentInstanceJson, StateReadsOneCaseKeyStrictly)
{
    using tarvik::json::decode;
    using tarvik::json::parse;
    EXPECT_EQ(tarvik::json::dump(tarvik::json::encode(State::waiting(TarvikWaitReason::agent))),
              R"({"waiting":{"_0":"agent"}})");
    EXPECT_EQ(decode<State>(parse(R"({"running":{},"sprinting":{}})")), State::running());
    EXPECT_EQ(decode<State>(parse(R"({"failed":{"_0":"disk full"}})")), State::failed("disk full"));

    struct Bad {
        const char* json;
        const char* message; // empty when only the failure matters
    };
    for (auto bad :
         {Bad{R"({"running":{},"paused":{}})", "Invalid number of keys found, expected one."},
          Bad{R"({"sprinting":{}})", "Invalid number of keys found, expected one."}, Bad{R"({"blocked":{}})", ""},
          Bad{R"({"blocked":{"_0":"stuck"}})", ""}, Bad{R"({"running":true})", ""}}) {
        try {
            decode<State>(parse(bad.json));
            ADD_FAILURE() << bad.json;
        } catch (const tarvik::json::DecodeError& error) {
            if (*bad.message) {
                EXPECT_EQ(error.detail, bad.message) << bad.json;
            }
        }
    }
}

TEST(AgentInstanceJson, RoundTripsAndLeavesOutAbsentIds)
{
    tarvik::ManualClock clock(tarvik::Date{12.5});
    TarvikAgentInstance lone(tarvik::Uuid::random(), "researcher", std::nullopt, std::nullopt, 0, clock);
    lone.transition(State::initializing(), "boot", clock);
    auto json = tarvik::json::encode(lone);
    EXPECT_FALSE(json.contains("taskID"));
    EXPECT_FALSE(json.contains("parentID"));
    EXPECT_EQ(json["state"], tarvik::json::parse(R"({"initializing":{}})"));
    EXPECT_EQ(tarvik::json::decode<TarvikAgentInstance>(json), lone);

    TarvikAgentInstance child(tarvik::Uuid::random(), "qa", tarvik::Uuid::random(), lone.id, 1, clock);
    auto childJson = tarvik::json::encode(child);
    EXPECT_EQ(childJson["parentID"], lone.id.string());
    EXPECT_EQ(tarvik::json::decode<TarvikAgentInstance>(childJson), child);

    childJson.erase("depth");
    EXPECT_THROW(tarvik::json::decode<TarvikAgentInstance>(childJson), tarvik::json::DecodeError);
}

} // namespace
