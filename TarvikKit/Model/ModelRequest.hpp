#pragma once

#include "TarvikKit/Agent/ModelChoice.hpp"
#include "TarvikKit/Model/ModelMessage.hpp"
#include "TarvikKit/Model/ToolSchema.hpp"
#include "TarvikKit/Trust/Instruction.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One provider-neutral call to a model.
struct TarvikModelRequest {
    TarvikModelChoice model;
    std::vector<TarvikInstruction> instructions;
    std::vector<TarvikModelMessage> messages;
    std::vector<TarvikToolSchema> tools;
    // Absent: the provider's own limit, where the wire shape allows one.
    std::optional<std::int64_t> maxOutputTokens;

    // The instructions' texts, most trusted first (stable within one trust), joined by a blank
    // line; empty without instructions.
    std::string systemText() const;

    friend bool operator==(const TarvikModelRequest&, const TarvikModelRequest&) = default;
};
