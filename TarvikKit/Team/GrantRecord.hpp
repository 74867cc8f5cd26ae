#pragma once

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <map>
#include <string>

// The stored form of a team agent's grant: capability raw names to permission raw names.
struct TarvikGrantRecord {
    std::string agentID;
    std::map<std::string, std::string> entries;

    // All twelve capabilities, each with the grant's permission for it.
    TarvikGrantRecord(std::string agentID, const TarvikAgentGrant& grant);
    TarvikGrantRecord(std::string agentID, std::map<std::string, std::string> entries)
        : agentID(std::move(agentID)), entries(std::move(entries))
    {}

    // The grant again; entries that name no capability or no permission are skipped.
    TarvikAgentGrant grant() const;

    friend bool operator==(const TarvikGrantRecord&, const TarvikGrantRecord&) = default;
};

template <>
struct tarvik::json::Coding<TarvikGrantRecord> {
    static Value encode(const TarvikGrantRecord& value);
    static TarvikGrantRecord decode(const Value& value, const Path& path);
};
