#pragma once

#include "TarvikKit/Model/ModelMessage.hpp"
#include "TarvikKit/Model/StopReason.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What one model call returns.
struct TarvikModelReply {
    std::string text;
    std::vector<TarvikModelMessage::Call> toolCalls;
    TarvikStopReason stop;
    std::optional<std::int64_t> inputTokens;
    std::optional<std::int64_t> outputTokens;
    // Provider reasoning blocks to hand back with the next turn (see TarvikModelMessage).
    std::vector<std::string> reasoningBlocks{};

    bool hasUsage() const { return inputTokens.has_value() || outputTokens.has_value(); }

    friend bool operator==(const TarvikModelReply&, const TarvikModelReply&) = default;
};
