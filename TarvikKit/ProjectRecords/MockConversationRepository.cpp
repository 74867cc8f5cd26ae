#include "TarvikKit/ProjectRecords/MockConversationRepository.hpp"

#include <algorithm>

namespace TarvikKit {

MockConversationRepository::MockConversationRepository(Duration chunkDelay, SampleClocks clocks)
    : m_chunkDelay(chunkDelay), m_clocks(clocks), m_queue(clocks.monotonic())
{}

MockConversationRepository::~MockConversationRepository()
{
    m_streams.finishAll();
}

const std::vector<MessageBlock>& MockConversationRepository::recordedReply()
{
    static const std::vector<MessageBlock> reply{
        MessageBlock::text("I'll scaffold the landing page first,"),
        MessageBlock::text(" then wire the menu section and the map embed."),
        MessageBlock::code({"html", "<section id=\"hero\">\n  <h1>Coffee Nook</h1>\n</section>"}),
        MessageBlock::text("Done \u2014 the preview is ready to open."),
    };
    return reply;
}

std::vector<Message> MockConversationRepository::messages(const tarvik::Uuid& conversationID)
{
    return m_queue.sync([&] {
        const auto found = m_storage.find(conversationID);
        return found == m_storage.end() ? std::vector<Message>{} : found->second;
    });
}

void MockConversationRepository::store(const Message& message)
{
    auto& conversation = m_storage[message.conversationID];
    const auto found = std::find_if(conversation.begin(), conversation.end(),
                                    [&](const Message& stored) { return stored.id == message.id; });
    if (found == conversation.end())
        conversation.push_back(message);
    else
        *found = message;
}

Stream<Message> MockConversationRepository::send(const std::string& text, const tarvik::Uuid& conversationID)
{
    // One reply growing block by block; each step is a job of the repository's queue, and the
    // stream keeps the timer of the next one, so ending the stream stops the reply.
    struct Reply : std::enable_shared_from_this<Reply> {
        MockConversationRepository& repository;
        std::weak_ptr<StreamChannel<Message>> channel;
        Message message;

        Reply(MockConversationRepository& repository, std::weak_ptr<StreamChannel<Message>> channel, Message message)
            : repository(repository), channel(std::move(channel)), message(std::move(message))
        {}

        void waitForBlock(StreamChannel<Message>& feed)
        {
            feed.keepProducer(repository.m_queue.after(repository.m_chunkDelay,
                                                       [self = this->shared_from_this()] { self->addBlock(); }));
        }

        void addBlock()
        {
            const auto feed = channel.lock();
            if (!feed || feed->hasEnded())
                return;
            const auto& recorded = recordedReply();
            message.blocks.push_back(recorded[message.blocks.size()]);
            message.createdAt = repository.m_clocks.wall().now();
            repository.store(message);
            feed->yield(message);
            if (message.blocks.size() < recorded.size())
                waitForBlock(*feed);
            else
                feed->finish();
        }
    };

    auto channel = StreamChannel<Message>::make();
    m_streams.add(channel);
    // The reply refers to the repository only from the queue's own jobs, which never outlive it.
    m_queue.post([this, text, conversationID, weak = std::weak_ptr(channel)] {
        const auto feed = weak.lock();
        if (!feed || feed->hasEnded())
            return;
        const Message asked{tarvik::Uuid::random(),
                            conversationID,
                            MessageRole::user,
                            {MessageBlock::text(text)},
                            m_clocks.wall().now()};
        m_storage[conversationID].push_back(asked);
        feed->yield(asked);
        const auto reply = std::make_shared<Reply>(
            *this, weak, Message{tarvik::Uuid::random(), conversationID, MessageRole::agent, {}, {}});
        reply->waitForBlock(*feed);
    });
    return Stream<Message>(std::move(channel));
}

} // namespace TarvikKit
