#include "TarvikKit/Kernel/AgentState.hpp"
#include "TarvikKit/Kernel/AgentTransition.hpp"

#include <gtest/gtest.h>

namespace {

using State = TarvikAgentState;

const char* const notAStep = "that is not a step this state can take";

struct Move {
    State from;
    State to;
    bool allowed;
    std::string because; // empty when allowed
};

TEST(AgentTransition, MovesFollowTheTableAndRefusalsNameTheStartingCase)
{
    const std::vector<Move> moves{
        {State::created(), State::initializing(), true, ""},
        {State::created(), State::running(), false, notAStep},
        {State::initializing(), State::failed("boot"), true, ""},
        {State::ready(), State::waiting(TarvikWaitReason::user), true, ""},
        {State::ready(), State::failed("x"), false, notAStep},
        {State::ready(), State::blocked(TarvikBlockReason::deadlock), false, notAStep},
        {State::running(), State::completed(), false, notAStep},
        {State::running(), State::verifying(), true, ""},
        {State::verifying(), State::completed(), true, ""},
        {State::verifying(), State::blocked(TarvikBlockReason::rule), false, notAStep},
        {State::waiting(TarvikWaitReason::tool), State::waiting(TarvikWaitReason::agent), false, notAStep},
        {State::waiting(TarvikWaitReason::agent), State::running(), true, ""},
        {State::paused(), State::waiting(TarvikWaitReason::tool), false, notAStep},
        {State::paused(), State::ready(), true, ""},
        {State::blocked(TarvikBlockReason::loop), State::recovering(), true, ""},
        {State::blocked(TarvikBlockReason::permission), State::planning(), false, notAStep},
        {State::blocked(TarvikBlockReason::permission), State::paused(), false, notAStep},
        {State::failed("boom"), State::running(), false, "a failed agent must go through recovery first"},
        {State::failed("boom"), State::failed("again"), false, "a failed agent must go through recovery first"},
        {State::failed("boom"), State::recovering(), true, ""},
        {State::failed("boom"), State::cancelled(), true, ""},
        {State::recovering(), State::failed("again"), true, ""},
        {State::completed(), State::cancelled(), false, "a completed agent has already returned its result"},
        {State::cancelled(), State::cancelled(), false, "a cancelled agent cannot start again; create a new one"},
        {State::cancelled(), State::created(), false, "a cancelled agent cannot start again; create a new one"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.from.name() + " -> " + move.to.name());
        EXPECT_EQ(TarvikAgentTransition::allows(move.from, move.to), move.allowed);
        auto refusal = TarvikAgentTransition::refusal(move.from, move.to);
        ASSERT_EQ(refusal.has_value(), !move.allowed);
        if (refusal) {
            EXPECT_EQ(refusal->from, move.from.name());
            EXPECT_EQ(refusal->to, move.to.name());
            EXPECT_EQ(refusal->because, move.because);
        }
    }
}

TEST(AgentTransition, FiftyMovesInAllAndNoneToTheSameCaseOrIntoCreated)
{
    const std::vector<State> states{State::created(),   State::initializing(),
                                    State::ready(),     State::planning(),
                                    State::running(),   State::waiting(TarvikWaitReason::tool),
                                    State::verifying(), State::completed(),
                                    State::paused(),    State::blocked(TarvikBlockReason::rule),
                                    State::failed(""),  State::recovering(),
                                    State::cancelled()};
    int allowed = 0;
    for (const auto& from : states)
        for (const auto& to : states) {
            if (!TarvikAgentTransition::allows(from, to))
                continue;
            ++allowed;
            EXPECT_NE(from.kind(), to.kind()) << from.name();
            EXPECT_NE(to.kind(), State::Kind::created) << from.name();
            EXPECT_FALSE(from.isTerminal()) << from.name();
        }
    EXPECT_EQ(allowed, 50);
    for (const auto& from : states)
        EXPECT_EQ(TarvikAgentTransition::allows(from, State::cancelled()), !from.isTerminal()) << from.name();
}

TEST(AgentState, NamesActivityAndEquality)
{
    EXPECT_EQ(State::waiting(TarvikWaitReason::agent).name(), "waiting:agent");
    EXPECT_EQ(State::blocked(TarvikBlockReason::loop).name(), "blocked:loop");
    EXPECT_EQ(State::failed("disk full").name(), "failed");
    EXPECT_EQ(State::recovering().name(), "recovering");

    for (const auto& state : {State::planning(), State::running(), State::verifying(), State::recovering()})
        EXPECT_TRUE(state.isActive()) << state.name();
    for (const auto& state :
         {State::ready(), State::waiting(TarvikWaitReason::tool), State::paused(), State::failed("x")})
        EXPECT_FALSE(state.isActive()) << state.name();

    EXPECT_NE(State::waiting(TarvikWaitReason::tool), State::waiting(TarvikWaitReason::agent));
    EXPECT_NE(State::failed("a"), State::failed("b"));
    EXPECT_EQ(State::failed("a"), State::failed("a"));
    EXPECT_EQ(std::hash<State>{}(State::blocked(TarvikBlockReason::rule)),
              std::hash<State>{}(State::blocked(TarvikBlockReason::rule)));
}

TEST(AgentState, ReasonsReadOnlyTheirRawValues)
{
    EXPECT_EQ(tarvik::enumFromRawName<TarvikWaitReason>("resource"), TarvikWaitReason::resource);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikWaitReason>("Resource"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikBlockReason>("deadlock"), TarvikBlockReason::deadlock);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikBlockReason>("tool"), std::nullopt);
}

TEST(TransitionRefusal, DescriptionJoinsTheParts)
{
    auto refusal = TarvikAgentTransition::refusal(State::running(), State::completed());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->description(), "running \u2192 completed refused: that is not a step this state can take");
    EXPECT_STREQ(refusal->what(), refusal->description().c_str());
}

} // namespace
