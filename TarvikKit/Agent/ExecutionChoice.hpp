#pragma once

#include "TarvikKit/Agent/ExecutionEnvironment.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

// Chooses a place for a piece of work, with one line of reasoning per place considered.
namespace TarvikExecutionChoice {

struct Candidate {
    TarvikExecutionEnvironment environment;
    bool fits = false;
    std::string reason;

    friend bool operator==(const Candidate&, const Candidate&) = default;
};

struct Choice {
    std::optional<TarvikExecutionEnvironment> chosen;
    std::vector<Candidate> considered;
};

// The first environment that satisfies every need, and a verdict on each one in list order.
Choice choose(const std::set<TarvikExecutionCapability>& needing, const std::vector<TarvikExecutionEnvironment>& from);

} // namespace TarvikExecutionChoice
