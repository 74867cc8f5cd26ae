#pragma once

#include "TarvikKit/Kernel/Kernel.hpp"
#include "TarvikPlatform/Time.hpp"

#include <gtest/gtest.h>

// A kernel on a manual clock, with helpers that bring agents to a state through legal moves.
class KernelTest : public ::testing::Test {
protected:
    explicit KernelTest(TarvikKernel::Limits limits = TarvikKernel::Limits::standard()) : kernel(limits, clock) {}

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
        using S = TarvikAgentState;
        using C = S::Case;
        switch (state.kind()) {
        case C::created: return {};
        case C::initializing: return {state};
        case C::ready: return {S::initializing(), state};
        case C::planning:
        case C::running:
        case C::waiting:
        case C::cancelled: return {S::initializing(), S::ready(), state};
        case C::completed: return {S::initializing(), S::ready(), S::running(), S::verifying(), state};
        case C::recovering: return {S::initializing(), S::ready(), S::running(), S::failed("setup"), state};
        default: return {S::initializing(), S::ready(), S::running(), state};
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

    tarvik::ManualClock clock{tarvik::Date{1000}};
    TarvikKernel kernel;
};
