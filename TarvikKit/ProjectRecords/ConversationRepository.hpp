#pragma once

#include "TarvikKit/ProjectRecords/Message.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <string>
#include <vector>

// Where the project layer reads a conversation and sends the person's messages. `send` returns at
// once; `messages` may take long and throw, so callers make it away from the window's thread.
class TarvikConversationRepository {
public:
    virtual ~TarvikConversationRepository() = default;

    virtual std::vector<TarvikMessage> messages(const tarvik::Uuid& conversationID) = 0;
    // The person's message, then the agent's reply each time it grows, then the end.
    virtual tarvik::Stream<TarvikMessage> send(const std::string& text, const tarvik::Uuid& conversationID) = 0;
};
