#pragma once

#include "TarvikKit/Trust/Content.hpp"
#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>
#include <vector>

// The answer to one tool call, known by the id of the call it answers.
struct TarvikToolResult {
    // Only `ok` is a success; every other status goes back to the model as an error.
    enum class Status { ok, failed, denied, timedOut, skipped };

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

template <>
struct tarvik::EnumNames<TarvikToolResult::Status> {
    using S = TarvikToolResult::Status;
    static constexpr std::array<std::pair<S, std::string_view>, 5> table{{
        {S::ok, "ok"},
        {S::failed, "failed"},
        {S::denied, "denied"},
        {S::timedOut, "timedOut"},
        {S::skipped, "skipped"},
    }};
};

template <>
struct tarvik::json::Coding<TarvikToolResult> {
    static Value encode(const TarvikToolResult& value);
    static TarvikToolResult decode(const Value& value, const Path& path);
};
