#pragma once

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

#define TARVIK_ENUMERATE_TOOL_RESULT_STATUS(X) X(ok) X(failed) X(denied) X(timedOut) X(skipped)
// The answer to one tool call, known by the id of the call it answers.
struct TarvikToolResult {
    // Only `ok` is a success; every other status goes back to the model as an error.
    enum class Status { TARVIK_ENUMERATE_TOOL_RESULT_STATUS(TARVIK_ENUM_CASE) };

    tarvik::Uuid callID;
    Status status = Status::ok;
    TarvikContent output;
    // Why the call failed; absent on success.
    std::optional<std::string> error;
    // The files the call worked on, as the tool was given them.
    std::vector<std::string> touched;
    tarvik::Date at;

    friend bool operator==(const TarvikToolResult&, const TarvikToolResult&) = default;
};

TARVIK_ENUM_NAMES(TarvikToolResult::Status, TARVIK_ENUMERATE_TOOL_RESULT_STATUS)

template <>
struct tarvik::json::Coding<TarvikToolResult> {
    static Value encode(const TarvikToolResult& value);
    static TarvikToolResult decode(const Value& value, const Path& path);
};
