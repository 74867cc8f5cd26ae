#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <variant>

class TarvikDocumentHasher;

// The content of one row field or one state entry of a running app: a text, a number or a flag.
struct TarvikValue {
    std::variant<std::string, double, bool> payload;

    static TarvikValue text(std::string value) { return {std::move(value)}; }
    static TarvikValue number(double value) { return {value}; }
    static TarvikValue flag(bool value) { return {value}; }

    // Shows any value as text: whole numbers below 10^15 without a fraction, others in their
    // shortest round-trip form.
    std::string asText() const;
    // Text reads only when the whole of it spells a number in the C locale; anything else is 0.
    double asNumber() const;
    // Text is false only when empty or exactly "false".
    bool asFlag() const;

    void hashInto(TarvikDocumentHasher& hasher) const;
    friend bool operator==(const TarvikValue&, const TarvikValue&) = default;
};

// The number the whole text spells in the C locale (hexadecimal, infinity and not-a-number
// included); nothing for any other text, a blank before it, or a value beyond the double range.
std::optional<double> tarvikNumberFromText(const std::string& text);

// A bare JSON string, number or boolean as the value it holds; nothing for any other JSON.
std::optional<TarvikValue> tarvikScalarValue(const tarvik::json::Value& json);

// Shortest text of a number that reads back as the same number; whole numbers below 10^15 as integers.
std::string tarvikNumberText(double number);

template <>
struct tarvik::json::Coding<TarvikValue> {
    static Value encode(const TarvikValue&);
    static void write(SortedWriter&, const TarvikValue&);
    // A bare string, number or flag, or the keyed form {"text": {"_0": …}}.
    static TarvikValue decode(const Value&, const Path&);
};
