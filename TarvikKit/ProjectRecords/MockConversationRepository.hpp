#pragma once

#include "TarvikKit/ProjectRecords/ConversationRepository.hpp"
#include "TarvikKit/ProjectRecords/SampleClocks.hpp"

#include <unordered_map>

namespace TarvikKit {

// Conversations in memory, serialised on a queue of its own: any thread may call it. Every message
// sent is answered with the same recorded reply, one block more every chunk delay, each wait a timer
// of that queue; the reply is stored as it grows, so it stays as far as it got when the stream ends.
class MockConversationRepository final : public ConversationRepository {
public:
    using Duration = tarvik::MainQueue::Duration;

    explicit MockConversationRepository(Duration chunkDelay, SampleClocks clocks = SampleClocks::system());
    ~MockConversationRepository() override;
    MockConversationRepository(const MockConversationRepository&) = delete;
    MockConversationRepository& operator=(const MockConversationRepository&) = delete;

    // The reply's four blocks: two texts, an HTML listing and a closing text.
    static const std::vector<MessageBlock>& recordedReply();

    // Empty for a conversation without messages.
    std::vector<Message> messages(const tarvik::Uuid& conversationID) override;
    // The text is taken as given, empty included; the reply does not depend on it.
    Stream<Message> send(const std::string& text, const tarvik::Uuid& conversationID) override;

private:
    // Replaces the message with the same id in its conversation, else adds it at the end.
    void store(const Message& message);

    std::unordered_map<tarvik::Uuid, std::vector<Message>> m_storage;
    const Duration m_chunkDelay;
    const SampleClocks m_clocks;
    StreamRegistry m_streams;
    // Last, so that it stops before the state its jobs use goes.
    tarvik::SerialQueue m_queue;
};

} // namespace TarvikKit
