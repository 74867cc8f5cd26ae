#pragma once

#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <string>

// One message of an agent or team chat of the phone-style screens. Only what the system state
// document keeps is here yet; previews and attachments come with the chat screens.
struct TarvikChatMessage {
    tarvik::Uuid id;
    std::string author;
    std::string text;
    tarvik::Date at;

    friend bool operator==(const TarvikChatMessage&, const TarvikChatMessage&) = default;
};

template <>
struct tarvik::json::Coding<TarvikChatMessage> {
    static Value encode(const TarvikChatMessage& message);
    static TarvikChatMessage decode(const Value& value, const Path& path);
};
