/*
 * Gives each test a fresh kernel on a clock that stands still until the test moves it. Tests bring
 * agents in through agentIn, which walks them along the moves from pathTo, then act on the kernel
 * and read the outcome back from its timeline with eventsOf.
 */
#pragma once

#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

// A kernel on a manual clock, with helpers that bring agents to a state through legal moves.
class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(TarvikKernel::Limits limits = TarvikKernel::Limits::standard()) : kernel(limits, clock) {}

    // Every setup move is logged too, so a test that compares log sizes or event counts takes its
    // starting count after its agents exist.
    tarvik::Uuid agentIn(const TarvikAgentState& state, std::int64_t depth = 0,
                         std::optional<tarvik::Uuid> parent = std::nullopt)
    {
        auto id = tarvik::Uuid::random();
        kernel.register_(TarvikAgentInstance(id, "engineer", std::nullopt, parent, depth, clock));
        for (const auto& step : pathTo(state))
            EXPECT_TRUE(kernel.move(id, step, "setup").isAccepted()) << step.name();
        return id;
    }

    // Legal moves from `created` to `state`.
    static std::vector<TarvikAgentState> pathTo(const TarvikAgentState& state)
    {
        using State = TarvikAgentState;
        using Kind = State::Kind;
        switch (state.kind()) {
        case Kind::created: return {};
        case Kind::initializing: return {state};
        case Kind::ready: return {State::initializing(), state};
        case Kind::planning:
        case Kind::running:
        case Kind::waiting:
        case Kind::cancelled: return {State::initializing(), State::ready(), state};
        case Kind::completed:
            return {State::initializing(), State::ready(), State::running(), State::verifying(), state};
        case Kind::recovering:
            return {State::initializing(), State::ready(), State::running(), State::failed("setup"), state};
        // States that land here, such as failed, paused and blocked, are reached in one step from
        // running.
        default: return {State::initializing(), State::ready(), State::running(), state};
        }
    }

    template <class Event>
    std::vector<Event> eventsOf() const
    {
        std::vector<Event> found;
        for (const auto& record : kernel.timeline())
            if (auto event = record.event.as<Event>())
                found.push_back(*event);
        return found;
    }

    // Must stay above kernel: members are built in declaration order, and the kernel's constructor
    // is handed this clock.
    tarvik::ManualClock clock{tarvik::Date{1000}};
    TarvikKernel kernel;
};
