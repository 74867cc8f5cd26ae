/*
 * Converts a tool call to and from a JSON object, with both directions sharing the same seven
 * keys, so a key renamed in one must be renamed in the other.
 */
#include "TarvikKit/Agent/ToolCall.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikToolCall>::encode(const TarvikToolCall& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("agentID", value.agentID)
        .set("workID", value.workID)
        .set("tool", value.tool)
        .set("arguments", value.arguments)
        .set("idempotencyKey", value.idempotencyKey)
        .set("at", value.at)
        .take();
}

TarvikToolCall Coding<TarvikToolCall>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Positional: the order follows the struct's members, and the two leading ids share a type, so
    // swapping them would go unnoticed by the compiler.
    return {o.required<Uuid>("id"),
            o.required<Uuid>("agentID"),
            o.optional<Uuid>("workID"),
            o.required<std::string>("tool"),
            o.required<std::map<std::string, std::string>>("arguments"),
            o.optional<std::string>("idempotencyKey"),
            o.required<Date>("at")};
}

} // namespace tarvik::json
