#pragma once

#include "TarvikKit/Agent/ToolCall.hpp"
#include "TarvikKit/Agent/ToolResult.hpp"
#include "TarvikKit/Model/ToolSchema.hpp"
#include "TarvikKit/Runtime/ToolNeeds.hpp"

#include <stop_token>

// A tool an agent runtime can offer and run.
class TarvikAgentTool {
public:
    virtual ~TarvikAgentTool() = default;

    // The name is the tool's identity; summary and parameters are what the model is shown.
    virtual TarvikToolSchema schema() const = 0;
    virtual TarvikToolNeeds needs() const = 0;
    // Reports the paths it read or changed in the result's `touched`; throws when it cannot do
    // its work. Blocking; a stop request should end it promptly.
    virtual TarvikToolResult run(const TarvikToolCall& call, std::stop_token stop) = 0;
};
