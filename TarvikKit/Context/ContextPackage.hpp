#pragma once

#include "TarvikKit/Context/ContextItem.hpp"
#include "TarvikKit/Trust/InjectionScanner.hpp"
#include "TarvikKit/Trust/Instruction.hpp"
#include "TarvikKit/Trust/SecretScanner.hpp"

#include <cstdint>
#include <string>
#include <vector>

// What the context engine assembled for an agent: the items that fit the budget and those that
// did not, both reviewed, with every injection signal and secret hit found on the way.
struct TarvikContextPackage {
    std::vector<TarvikContextItem> items;   // included, in ranking order
    std::vector<TarvikContextItem> omitted; // did not fit, in ranking order
    std::int64_t usedTokens = 0;
    std::int64_t budget = 0;
    std::vector<TarvikInjectionScanner::Signal> suspicious;
    std::vector<TarvikSecretScanner::Hit> redacted;

    bool isComplete() const { return omitted.empty(); }
    // One line per included item: "decision: docs/decisions.md".
    std::vector<std::string> provenance() const;
    // The non-instruction items, outside text fenced as data, separated by blank lines.
    std::string asContent() const;
    // The instruction items that may steer the agent, trimmed; others are left out.
    std::vector<TarvikInstruction> asInstructions() const;
};
