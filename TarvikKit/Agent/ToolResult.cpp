/*
 * Converts a tool result to and from a JSON object, using the same six keys in both directions.
 */
#include "TarvikKit/Agent/ToolResult.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikToolResult>::encode(const TarvikToolResult& value)
{
    return ObjectWriter()
        .set("callID", value.callID)
        .set("status", value.status)
        .set("output", value.output)
        .set("error", value.error)
        .set("touched", value.touched)
        .set("at", value.at)
        .take();
}

TarvikToolResult Coding<TarvikToolResult>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Filled by position in member order. Status and error are read independently, so a record
    // with status ok and an error text decodes with both kept.
    return {o.required<Uuid>("callID"),
            o.required<TarvikToolResult::Status>("status"),
            o.required<TarvikContent>("output"),
            o.optional<std::string>("error"),
            o.required<std::vector<std::string>>("touched"),
            o.required<Date>("at")};
}

} // namespace tarvik::json
