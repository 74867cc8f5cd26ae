/*
 * Holds the plain data of one agent message and declares its JSON coding. The struct is an
 * aggregate that the decoder fills by position, so members must not be reordered or inserted
 * without changing the decoder too.
 */
#pragma once

#include "TarvikKit/Agent/MessageKind.hpp"
#include "TarvikKit/Agent/Priority.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <map>
#include <optional>
#include <string>

// One message from one agent, optionally to another and about a piece of work.
struct TarvikAgentMessage {
    tarvik::Uuid id;
    // Applies to messages built in code; decoding requires the key.
    TarvikMessageKind kind = TarvikMessageKind::progress;
    tarvik::Uuid from;
    std::optional<tarvik::Uuid> to;
    std::optional<tarvik::Uuid> workID;
    TarvikPriority priority = TarvikPriority::normal;
    std::string body;
    std::map<std::string, std::string> fields;
    tarvik::Date at;

    friend bool operator==(const TarvikAgentMessage&, const TarvikAgentMessage&) = default;
};

template <>
struct tarvik::json::Coding<TarvikAgentMessage> {
    static Value encode(const TarvikAgentMessage& value);
    static TarvikAgentMessage decode(const Value& value, const Path& path);
};
