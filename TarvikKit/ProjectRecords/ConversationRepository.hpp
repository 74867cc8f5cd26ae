#pragma once

#include "TarvikKit/ProjectRecords/Message.hpp"
#include "TarvikKit/ProjectRecords/Stream.hpp"

#include <string>
#include <vector>

namespace TarvikKit {

// Where the project layer reads a conversation and sends the person's messages. `send` returns at
// once; `messages` may take long and throw, so callers make it away from the window's thread.
class ConversationRepository {
public:
    virtual ~ConversationRepository() = default;

    virtual std::vector<Message> messages(const tarvik::Uuid& conversationID) = 0;
    // The person's message, then the agent's reply each time it grows, then the end.
    virtual Stream<Message> send(const std::string& text, const tarvik::Uuid& conversationID) = 0;
};

} // namespace TarvikKit
