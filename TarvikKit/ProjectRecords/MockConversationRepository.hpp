#pragma once

#include "TarvikKit/ProjectRecords/ConversationRepository.hpp"
#include "TarvikKit/ProjectRecords/SampleClocks.hpp"

#include <unordered_map>

// Conversations in memory, serialised on a queue of its own: any thread may call it. Every message
// sent is answered with the same recorded reply, one block more every chunk delay, each wait a timer
// of that queue; the reply is stored as it grows, so it stays as far as it got when the stream ends.
class TarvikMockConversationRepository final : public TarvikConversationRepository {
public:
    using Duration = tarvik::MainQueue::Duration;

    explicit TarvikMockConversationRepository(Duration chunkDelay,
                                              tarvik::SampleClocks clocks = tarvik::SampleClocks::system());
    ~TarvikMockConversationRepository() override;
    TarvikMockConversationRepository(const TarvikMockConversationRepository&) = delete;
    TarvikMockConversationRepository& operator=(const TarvikMockConversationRepository&) = delete;

    // The reply's four blocks: two texts, an HTML listing and a closing text.
    static const std::vector<TarvikMessageBlock>& recordedReply();

    // Empty for a conversation without messages.
    std::vector<TarvikMessage> messages(const tarvik::Uuid& conversationID) override;
    // The text is taken as given, empty included; the reply does not depend on it.
    tarvik::Stream<TarvikMessage> send(const std::string& text, const tarvik::Uuid& conversationID) override;

private:
    // Replaces the message with the same id in its conversation, else adds it at the end.
    void store(const TarvikMessage& message);

    std::unordered_map<tarvik::Uuid, std::vector<TarvikMessage>> m_storage;
    const Duration m_chunkDelay;
    const tarvik::SampleClocks m_clocks;
    tarvik::StreamRegistry m_streams;
    // Last, so that it stops before the state its jobs use goes.
    tarvik::SerialQueue m_queue;
};
