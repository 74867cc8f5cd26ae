#pragma once

#include "TarvikKit/Trust/Trust.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>

// A text that may steer a model; only a trust level that may instruct can make one.
struct TarvikInstruction {
    std::string text;
    TarvikTrust trust = TarvikTrust::system;
    std::string source;

    // The text trimmed of white space and line breaks, or nothing when the trust may not
    // instruct or nothing is left after trimming.
    static std::optional<TarvikInstruction> make(std::string_view text, TarvikTrust trust, std::string source);

    friend bool operator==(const TarvikInstruction&, const TarvikInstruction&) = default;
};

template <>
struct tarvik::json::Coding<TarvikInstruction> {
    static Value encode(const TarvikInstruction& value);
    static TarvikInstruction decode(const Value& value, const Path& path);
};
