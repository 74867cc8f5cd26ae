#pragma once

#include "TarvikKit/Agent/ToolCall.hpp"
#include "TarvikKit/Agent/ToolResult.hpp"
#include "TarvikKit/Model/StopReason.hpp"
#include "TarvikKit/Runtime/ToolRefusal.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The outcome of one model call of an agent run.
struct TarvikTurn {
    // The model's visible text; for a failed call, the sentence describing the failure.
    std::string text;
    std::vector<TarvikToolCall> calls;       // vetted in this turn, in the model's order
    std::vector<TarvikToolResult> results;   // of the calls that ran, in run order
    std::vector<TarvikToolRefusal> refusals; // in refusal order; `tooManyCalls` first when present
    TarvikStopReason stop;
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;
    // The model call itself failed; `text` says why.
    bool callFailed = false;

    bool usageUnreported() const { return !inputTokens && !outputTokens; }
};
