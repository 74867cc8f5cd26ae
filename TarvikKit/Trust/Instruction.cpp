#include "TarvikKit/Trust/Instruction.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

std::optional<TarvikInstruction> TarvikInstruction::make(std::string_view text, TarvikTrust trust, std::string source)
{
    if (!mayInstruct(trust))
        return std::nullopt;
    std::string trimmed = tarvik::text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty())
        return std::nullopt;
    return TarvikInstruction{std::move(trimmed), trust, std::move(source)};
}

namespace tarvik::json {

Value Coding<TarvikInstruction>::encode(const TarvikInstruction& value)
{
    return ObjectWriter().set("text", value.text).set("trust", value.trust).set("source", value.source).take();
}

// A stored instruction is taken as it was written: not trimmed, its trust not tested.
TarvikInstruction Coding<TarvikInstruction>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("text"), o.required<TarvikTrust>("trust"), o.required<std::string>("source")};
}

} // namespace tarvik::json
