#include "TarvikKit/Kernel/AgentState.hpp"
#include "TarvikKit/Kernel/AgentTransition.hpp"

#include <gtest/gtest.h>

namespace {

using S = TarvikAgentState;

const char* const notAStep = "that is not a step this state can take";

struct Move {
    S from;
    S to;
    bool allowed;
    std::string because; // empty when allowed
};

TEST(AgentTransition, MovesFollowTheTableAndRefusalsNameTheStartingCase)
{
    const std::vector<Move> moves{
        {S::created(), S::initializing(), true, ""},
        {S::created(), S::running(), false, notAStep},
        {S::initializing(), S::failed("boot"), true, ""},
        {S::ready(), S::waiting(TarvikWaitReason::user), true, ""},
        {S::ready(), S::failed("x"), false, notAStep},
        {S::ready(), S::blocked(TarvikBlockReason::deadlock), false, notAStep},
        {S::running(), S::completed(), false, notAStep},
        {S::running(), S::verifying(), true, ""},
        {S::verifying(), S::completed(), true, ""},
        {S::verifying(), S::blocked(TarvikBlockReason::rule), false, notAStep},
        {S::waiting(TarvikWaitReason::tool), S::waiting(TarvikWaitReason::agent), false, notAStep},
        {S::waiting(TarvikWaitReason::agent), S::running(), true, ""},
        {S::paused(), S::waiting(TarvikWaitReason::tool), false, notAStep},
        {S::paused(), S::ready(), true, ""},
        {S::blocked(TarvikBlockReason::loop), S::recovering(), true, ""},
        {S::blocked(TarvikBlockReason::permission), S::planning(), false, notAStep},
        {S::blocked(TarvikBlockReason::permission), S::paused(), false, notAStep},
        {S::failed("boom"), S::running(), false, "a failed agent must go through recovery first"},
        {S::failed("boom"), S::failed("again"), false, "a failed agent must go through recovery first"},
        {S::failed("boom"), S::recovering(), true, ""},
        {S::failed("boom"), S::cancelled(), true, ""},
        {S::recovering(), S::failed("again"), true, ""},
        {S::completed(), S::cancelled(), false, "a completed agent has already returned its result"},
        {S::cancelled(), S::cancelled(), false, "a cancelled agent cannot start again; create a new one"},
        {S::cancelled(), S::created(), false, "a cancelled agent cannot start again; create a new one"},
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
    const std::vector<S> states{S::created(),   S::initializing(),
                                S::ready(),     S::planning(),
                                S::running(),   S::waiting(TarvikWaitReason::tool),
                                S::verifying(), S::completed(),
                                S::paused(),    S::blocked(TarvikBlockReason::rule),
                                S::failed(""),  S::recovering(),
                                S::cancelled()};
    int allowed = 0;
    for (const auto& from : states)
        for (const auto& to : states) {
            if (!TarvikAgentTransition::allows(from, to))
                continue;
            ++allowed;
            EXPECT_NE(from.kind(), to.kind()) << from.name();
            EXPECT_NE(to.kind(), S::Case::created) << from.name();
            EXPECT_FALSE(from.isTerminal()) << from.name();
        }
    EXPECT_EQ(allowed, 50);
    for (const auto& from : states)
        EXPECT_EQ(TarvikAgentTransition::allows(from, S::cancelled()), !from.isTerminal()) << from.name();
}

TEST(AgentState, NamesActivityAndEquality)
{
    EXPECT_EQ(S::waiting(TarvikWaitReason::agent).name(), "waiting:agent");
    EXPECT_EQ(S::blocked(TarvikBlockReason::loop).name(), "blocked:loop");
    EXPECT_EQ(S::failed("disk full").name(), "failed");
    EXPECT_EQ(S::recovering().name(), "recovering");

    for (const auto& state : {S::planning(), S::running(), S::verifying(), S::recovering()})
        EXPECT_TRUE(state.isActive()) << state.name();
    for (const auto& state : {S::ready(), S::waiting(TarvikWaitReason::tool), S::paused(), S::failed("x")})
        EXPECT_FALSE(state.isActive()) << state.name();

    EXPECT_NE(S::waiting(TarvikWaitReason::tool), S::waiting(TarvikWaitReason::agent));
    EXPECT_NE(S::failed("a"), S::failed("b"));
    EXPECT_EQ(S::failed("a"), S::failed("a"));
    EXPECT_EQ(std::hash<S>{}(S::blocked(TarvikBlockReason::rule)), std::hash<S>{}(S::blocked(TarvikBlockReason::rule)));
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
    auto refusal = TarvikAgentTransition::refusal(S::running(), S::completed());
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->description(), "running \u2192 completed refused: that is not a step this state can take");
    EXPECT_STREQ(refusal->what(), refusal->description().c_str());
}

} // namespace
