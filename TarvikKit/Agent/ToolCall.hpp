#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <map>
#include <optional>
#include <string>

// One call of a tool by an agent instance; the arguments are texts looked up by name.
struct TarvikToolCall {
    tarvik::Uuid id;
    tarvik::Uuid agentID;
    std::optional<tarvik::Uuid> workID;
    std::string tool;
    std::map<std::string, std::string> arguments;
    // The identifier the model gave the call in its reply.
    std::optional<std::string> idempotencyKey;
    tarvik::Date at;

    friend bool operator==(const TarvikToolCall&, const TarvikToolCall&) = default;
};

template <>
struct tarvik::json::Coding<TarvikToolCall> {
    static Value encode(const TarvikToolCall& value);
    static TarvikToolCall decode(const Value& value, const Path& path);
};
