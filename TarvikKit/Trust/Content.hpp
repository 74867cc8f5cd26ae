#pragma once

#include "TarvikKit/Trust/Trust.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <string>

// A piece of text as it reaches a model, with how far it may be believed and where it came from.
struct TarvikContent {
    std::string text;
    TarvikTrust trust = TarvikTrust::external;
    std::string source;
    std::optional<tarvik::Date> retrieved;

    // How the system speaks to a model in its own name.
    static TarvikContent systemNote(std::string text);

    // The prompt text: trusted text as it is; anything else inside a fence that marks it as
    // data. Fence markers inside the text or source are defused so that outside text cannot
    // close the fence early.
    std::string rendered() const;

    friend bool operator==(const TarvikContent&, const TarvikContent&) = default;
};

template <>
struct tarvik::json::Coding<TarvikContent> {
    static Value encode(const TarvikContent& value);
    static TarvikContent decode(const Value& value, const Path& path);
};
