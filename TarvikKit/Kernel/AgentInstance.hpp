#pragma once

#include "TarvikKit/Kernel/AgentState.hpp"
#include "TarvikKit/Kernel/TransitionRefusal.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One agent under the kernel: the definition it runs, where it sits in the tree of agents that
// spawned one another, its lifecycle state and every state it has entered.
struct TarvikAgentInstance {
    struct Entry {
        // Stores the state by its name.
        Entry(tarvik::Date at, const TarvikAgentState& state, std::string because);
        // The stored form, as read back from JSON.
        Entry(tarvik::Date at, std::string state, std::string because);

        tarvik::Date at;
        std::string state;
        std::string because;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Born `created`, with the creation entry stamped by `clock`.
    TarvikAgentInstance(tarvik::Uuid id, std::string definitionID, std::optional<tarvik::Uuid> taskID,
                        std::optional<tarvik::Uuid> parentID, std::int64_t depth,
                        const tarvik::Clock& clock = tarvik::SystemClock::shared());

    tarvik::Uuid id;
    std::string definitionID;
    std::optional<tarvik::Uuid> taskID;
    std::optional<tarvik::Uuid> parentID;
    std::int64_t depth = 0;
    TarvikAgentState state = TarvikAgentState::created();
    std::vector<Entry> history; // oldest first; never empty; the last entry names `state`

    // Applies the move when the lifecycle allows it (appending one history entry stamped by
    // `clock`); otherwise changes nothing and returns the refusal.
    std::optional<TarvikTransitionRefusal> transition(const TarvikAgentState& to, const std::string& because,
                                                      const tarvik::Clock& clock = tarvik::SystemClock::shared());

    bool isLive() const { return !state.isTerminal(); }

    friend bool operator==(const TarvikAgentInstance&, const TarvikAgentInstance&) = default;
};

// Keys are the field names; "taskID" and "parentID" are left out when absent. Read strictly.
template <>
struct tarvik::json::Coding<TarvikAgentInstance> {
    static Value encode(const TarvikAgentInstance& instance);
    static TarvikAgentInstance decode(const Value& value, const Path& path);
};

template <>
struct tarvik::json::Coding<TarvikAgentInstance::Entry> {
    static Value encode(const TarvikAgentInstance::Entry& entry);
    static TarvikAgentInstance::Entry decode(const Value& value, const Path& path);
};
