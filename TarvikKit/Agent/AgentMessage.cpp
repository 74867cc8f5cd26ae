/*
 * Writes a message as a flat JSON object and builds it again from the same keys. Only `to` and
 * `workID` may be absent on reading.
 */
#include "TarvikKit/Agent/AgentMessage.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikAgentMessage>::encode(const TarvikAgentMessage& value)
{
    return ObjectWriter()
        .set("id", value.id)
        .set("kind", value.kind)
        .set("from", value.from)
        .set("to", value.to)
        .set("workID", value.workID)
        .set("priority", value.priority)
        .set("body", value.body)
        .set("fields", value.fields)
        .set("at", value.at)
        .take();
}

TarvikAgentMessage Coding<TarvikAgentMessage>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    // Values fill the struct by position, in its declaration order. `to` and `workID` share a
    // type, so swapping them would still compile and mix up recipient and work item.
    return {o.required<Uuid>("id"),          o.required<TarvikMessageKind>("kind"),
            o.required<Uuid>("from"),        o.optional<Uuid>("to"),
            o.optional<Uuid>("workID"),      o.required<TarvikPriority>("priority"),
            o.required<std::string>("body"), o.required<std::map<std::string, std::string>>("fields"),
            o.required<Date>("at")};
}

} // namespace tarvik::json
