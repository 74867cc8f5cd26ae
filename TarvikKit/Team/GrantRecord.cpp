/*
 * Turns a grant into plain text names for storage and back again. Decoding keeps the names as they
 * were read, and only grant() looks them up, so an unknown entry is left out of the rebuilt grant
 * yet stays in the record and is written again by encode().
 */
#include "TarvikKit/Team/GrantRecord.hpp"

#include "TarvikPlatform/Json.hpp"

TarvikGrantRecord::TarvikGrantRecord(std::string agentID, const TarvikAgentGrant& grant) : agentID(std::move(agentID))
{
    // Asks for each capability in turn, so a denied one gets an entry too.
    for (TarvikCapability capability : tarvik::allCases<TarvikCapability>())
        entries.emplace(tarvik::rawName(capability), tarvik::rawName(grant.permission(capability)));
}

TarvikAgentGrant TarvikGrantRecord::grant() const
{
    TarvikAgentGrant::Entries map;
    for (const auto& [name, value] : entries) {
        const auto capability = tarvik::enumFromRawName<TarvikCapability>(name);
        const auto permission = tarvik::enumFromRawName<TarvikPermission>(value);
        if (capability && permission)
            map[*capability] = *permission;
    }
    return TarvikAgentGrant(std::move(map));
}

namespace tarvik::json {

Value Coding<TarvikGrantRecord>::encode(const TarvikGrantRecord& value)
{
    return ObjectWriter().set("agentID", value.agentID).set("entries", value.entries).take();
}

TarvikGrantRecord Coding<TarvikGrantRecord>::decode(const Value& value, const Path& path)
{
    const ObjectReader o(value, path);
    return {o.required<std::string>("agentID"), o.required<std::map<std::string, std::string>>("entries")};
}

} // namespace tarvik::json
