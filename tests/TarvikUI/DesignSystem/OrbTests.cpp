/*
 * Pins down how the orb turns activity flags into one state and how that state moves. chooseState
 * reduces eight flags to a state by fixed priority; activePose, restPose and loop then give the
 * poses and the repeating animation for it. The enum helpers tie a state to its raw name, its
 * spoken text and whether it counts as informative.
 */
#include "TarvikUI/DesignSystem/Orb.hpp"

#include <gtest/gtest.h>

namespace {

using State = TarvikOrbState;

TEST(Orb, ChoosesTheFirstRuleThatHolds)
{
    struct Case {
        bool failed, needsAnswer, hasDiff, working, thinking, typing, finished, idleAgents;
        State expected;
    };
    // Read from the second row down, the rows give the priority: failed beats the other flags,
    // then comes needsAnswer. A diff with finished set gives celebrate, while a diff during work
    // gives deliver. The weaker flags follow in the order working, thinking, typing, idleAgents.
    const Case cases[] = {
        {false, false, false, false, false, false, false, false, State::idle},
        {true, true, true, true, true, true, true, true, State::dizzy},
        {false, true, true, true, false, false, true, false, State::confused},
        {false, false, true, false, false, false, true, false, State::celebrate},
        {false, false, true, true, false, false, false, false, State::deliver},
        {false, false, false, true, true, false, false, false, State::work},
        {false, false, false, false, true, true, false, false, State::think},
        {false, false, false, false, false, true, false, true, State::look},
        {false, false, false, false, false, false, false, true, State::sleep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikOrb::chooseState(c.failed, c.needsAnswer, c.hasDiff, c.working, c.thinking, c.typing,
                                         c.finished, c.idleAgents),
                  c.expected);
}

TEST(Orb, OnlyIdleLookAndPeekAreSilent)
{
    // Walking the name table means that a state added there is checked too: it must be informative
    // unless it is listed as silent here.
    for (const auto& [state, raw] : tarvik::EnumNames<State>::table) {
        const bool silent = state == State::idle || state == State::look || state == State::peek;
        EXPECT_EQ(tarvik::isInformative(state), !silent) << raw;
        EXPECT_EQ(tarvik::enumFromRawName<State>(raw), state);
    }
    EXPECT_EQ(tarvik::spoken(State::sleep), "Nothing is running");
    EXPECT_FALSE(tarvik::enumFromRawName<State>("Sleep"));
}

TEST(Orb, PosesAndLoops)
{
    using Pose = TarvikOrb::Pose;
    struct Case {
        State state;
        bool damped;
        Pose expected;
    };
    // Pose fields are scale, rotation, offsetX and offsetY. Damping shrinks idle's offsetY from -5
    // to -0.9, a factor of 0.18, yet a damped dizzy still turns 360, which ends looking as it
    // began and so can restart without a jump.
    const Case cases[] = {
        {State::idle, false, {1, 0, 0, -5}},        {State::idle, true, {1, 0, 0, -0.9}},
        {State::work, true, {1, -1.08, 0, 0.9}},    {State::celebrate, true, {1, 0, 0, -3.24}},
        {State::confused, true, {1, 1.8, 0.54, 0}}, {State::peek, true, {1, 2, 0.72, 0}},
        {State::sleep, true, {1.0081, 0, 0, 0}},    {State::dizzy, true, {1, 360, 0, 0}},
    };
    for (const auto& c : cases) {
        const Pose pose = TarvikOrb::activePose(c.state, c.damped);
        EXPECT_NEAR(pose.scale, c.expected.scale, 1e-12) << tarvik::rawName(c.state);
        EXPECT_NEAR(pose.rotation, c.expected.rotation, 1e-12) << tarvik::rawName(c.state);
        EXPECT_NEAR(pose.offsetX, c.expected.offsetX, 1e-12) << tarvik::rawName(c.state);
        EXPECT_NEAR(pose.offsetY, c.expected.offsetY, 1e-12) << tarvik::rawName(c.state);
    }
    EXPECT_EQ(TarvikOrb::restPose(State::peek).rotation, -10);
    EXPECT_EQ(TarvikOrb::restPose(State::work), Pose{});
    EXPECT_EQ(TarvikOrb::loop(State::dizzy), tarvik::views::Animation::linear(1.4).repeatForever(false));
    EXPECT_EQ(TarvikOrb::loop(State::sleep), tarvik::views::Animation::easeInOut(3.4).repeatForever(true));
    EXPECT_EQ(TarvikOrb::loop(State::celebrate),
              tarvik::views::Animation::interpolatingSpring(1, 180, 9).repeatForever(true));
}

} // namespace
