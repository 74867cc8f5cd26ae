/*
 * Converts a team agent's identity and configuration to and from JSON, the configuration being an
 * object that nests the identity under one key.
 */
#include "TarvikKit/TeamAgents/Agent.hpp"

#include "TarvikPlatform/Json.hpp"

namespace tarvik::json {

Value Coding<TarvikAgentIdentity>::encode(const TarvikAgentIdentity& identity)
{
    return ObjectWriter()
        .set("id", identity.id)
        .set("name", identity.name)
        .set("handle", identity.handle)
        .set("role", identity.role)
        .take();
}

TarvikAgentIdentity Coding<TarvikAgentIdentity>::decode(const Value& value, const Path& path)
{
    const ObjectReader object(value, path);
    // The order must follow the fields of TarvikAgentIdentity: id, name and handle are all
    // strings, so a swap would compile and go unnoticed. All four keys are required.
    return {object.required<std::string>("id"), object.required<std::string>("name"),
            object.required<std::string>("handle"), object.required<TarvikAgentRole>("role")};
}

Value Coding<TarvikAgentConfig>::encode(const TarvikAgentConfig& config)
{
    return ObjectWriter().set("identity", config.identity).take();
}

TarvikAgentConfig Coding<TarvikAgentConfig>::decode(const Value& value, const Path& path)
{
    return {ObjectReader(value, path).required<TarvikAgentIdentity>("identity")};
}

} // namespace tarvik::json
