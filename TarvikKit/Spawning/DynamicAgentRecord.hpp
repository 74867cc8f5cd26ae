#pragma once

#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/AgentResult.hpp"
#include "TarvikKit/Spawning/AgentDisposition.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <optional>
#include <string>

// The record of one agent created at run time: what it is, why, and what became of it. Only the
// disposition and the outcome change after creation.
struct TarvikDynamicAgentRecord {
    tarvik::Uuid id;
    TarvikAgentDefinition definition;
    tarvik::Uuid createdFor; // the work it was created for
    std::string because;
    TarvikAgentDisposition disposition = TarvikAgentDisposition::discard;
    tarvik::Date created;
    std::optional<TarvikAgentResult::Verdict> outcome;

    // A person's decision to keep the agent; false changes nothing.
    bool keep(bool byPerson);

    friend bool operator==(const TarvikDynamicAgentRecord&, const TarvikDynamicAgentRecord&) = default;
};

// Keys are the field names; "outcome" is left out when absent and may be missing on reading.
template <>
struct tarvik::json::Coding<TarvikDynamicAgentRecord> {
    static Value encode(const TarvikDynamicAgentRecord& record);
    static TarvikDynamicAgentRecord decode(const Value& value, const Path& path);
};
