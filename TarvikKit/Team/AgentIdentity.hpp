#pragma once

#include "TarvikKit/Team/AgentRole.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <string>

// Who a team agent is. Configuration and working agent share its id.
struct TarvikAgentIdentity {
    std::string id;
    std::string name;
    std::string handle;
    TarvikAgentRole role = TarvikAgentRole::custom;
    std::string roleTitle; // shown to people; may be empty
    std::string summary;   // one line; may be empty
    bool isBuiltIn = false;
    tarvik::Date createdAt;

    // The fields as they are, for readers of stored records.
    TarvikAgentIdentity() = default;
    // A new identity: the handle is stored normalised, and an empty one becomes the suggestion
    // made from the name.
    TarvikAgentIdentity(std::string id, std::string name, std::string_view handle, TarvikAgentRole role,
                        std::string roleTitle, std::string summary, bool isBuiltIn, tarvik::Date createdAt);

    friend bool operator==(const TarvikAgentIdentity&, const TarvikAgentIdentity&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentIdentity> {
    static Value encode(const TarvikAgentIdentity& value);
    static TarvikAgentIdentity decode(const Value& value, const Path& path);
};
