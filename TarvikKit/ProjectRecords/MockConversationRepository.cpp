/*
 * Keeps each conversation as a vector of messages and answers what is sent with a reply that grows
 * on timers. send posts a job that stores and yields the question, then creates a Reply; each of
 * its timers adds one block, stores the message and yields it whole. The stream's channel holds
 * the next timer, the timer holds the Reply, and the Reply refers back to the channel only weakly.
 * Storage is touched only in jobs of the queue.
 */
#include "TarvikKit/ProjectRecords/MockConversationRepository.hpp"

#include <algorithm>

TarvikMockConversationRepository::TarvikMockConversationRepository(Duration chunkDelay, tarvik::SampleClocks clocks)
    : m_chunkDelay(chunkDelay), m_clocks(clocks), m_queue(clocks.monotonic())
{}

TarvikMockConversationRepository::~TarvikMockConversationRepository()
{
    m_streams.finishAll();
}

const std::vector<TarvikMessageBlock>& TarvikMockConversationRepository::recordedReply()
{
    static const std::vector<TarvikMessageBlock> reply{
        TarvikMessageBlock::text("I'll scaffold the landing page first,"),
        TarvikMessageBlock::text(" then wire the menu section and the map embed."),
        TarvikMessageBlock::code({"html", "<section id=\"hero\">\n  <h1>Coffee Nook</h1>\n</section>"}),
        TarvikMessageBlock::text("Done \u2014 the preview is ready to open."),
    };
    return reply;
}

std::vector<TarvikMessage> TarvikMockConversationRepository::messages(const tarvik::Uuid& conversationID)
{
    return m_queue.sync([&] {
        // Looked up with find because operator[] would add an empty conversation for each unknown
        // id asked about.
        const auto found = m_storage.find(conversationID);
        return found == m_storage.end() ? std::vector<TarvikMessage>{} : found->second;
    });
}

// Call it only on the queue. The first block of a reply adds the message and later blocks replace
// it in place, so it keeps its position even when another send to the same conversation adds
// messages meanwhile.
void TarvikMockConversationRepository::store(const TarvikMessage& message)
{
    auto& conversation = m_storage[message.conversationID];
    const auto found = std::find_if(conversation.begin(), conversation.end(),
                                    [&](const TarvikMessage& stored) { return stored.id == message.id; });
    if (found == conversation.end())
        conversation.push_back(message);
    else
        *found = message;
}

tarvik::Stream<TarvikMessage> TarvikMockConversationRepository::send(const std::string& text,
                                                                     const tarvik::Uuid& conversationID)
{
    // One reply growing block by block; each step is a job of the repository's queue, and the
    // stream keeps the timer of the next one, so ending the stream stops the reply.
    struct Reply : std::enable_shared_from_this<Reply> {
        TarvikMockConversationRepository& repository;
        // Weak because the channel keeps the timer that keeps this reply; a shared pointer would
        // close a ring that holds all three alive.
        std::weak_ptr<tarvik::StreamChannel<TarvikMessage>> channel;
        TarvikMessage message;

        Reply(TarvikMockConversationRepository& repository, std::weak_ptr<tarvik::StreamChannel<TarvikMessage>> channel,
              TarvikMessage message)
            : repository(repository), channel(std::move(channel)), message(std::move(message))
        {}

        void waitForBlock(tarvik::StreamChannel<TarvikMessage>& feed)
        {
            // The captured pointer is what keeps the reply alive between two blocks.
            feed.keepProducer(repository.m_queue.after(repository.m_chunkDelay,
                                                       [self = this->shared_from_this()] { self->addBlock(); }));
        }

        void addBlock()
        {
            const auto feed = channel.lock();
            // Checked before anything is changed, so a block due after the end of the stream is
            // not stored.
            if (!feed || feed->hasEnded())
                return;
            const auto& recorded = recordedReply();
            // The number of blocks so far is the index of the next: an empty message takes block
            // 0, one with three takes block 3, and at four the reply finishes.
            message.blocks.push_back(recorded[message.blocks.size()]);
            // The time moves on with each block, so a complete reply carries the time of its last
            // one.
            message.createdAt = repository.m_clocks.wall().now();
            repository.store(message);
            // Delivers the whole message so far, not just the new block; consumers replace by id
            // rather than append.
            feed->yield(message);
            if (message.blocks.size() < recorded.size())
                waitForBlock(*feed);
            else
                feed->finish();
        }
    };

    auto channel = tarvik::StreamChannel<TarvikMessage>::make();
    m_streams.add(channel);
    // The reply refers to the repository only from the queue's own jobs, which never outlive it.
    m_queue.post([this, text, conversationID, weak = std::weak_ptr(channel)] {
        // If the stream has gone or ended before this job runs, the question is not stored either.
        const auto feed = weak.lock();
        if (!feed || feed->hasEnded())
            return;
        const TarvikMessage asked{tarvik::Uuid::random(),
                                  conversationID,
                                  TarvikMessageRole::user,
                                  {TarvikMessageBlock::text(text)},
                                  m_clocks.wall().now()};
        m_storage[conversationID].push_back(asked);
        feed->yield(asked);
        // The reply starts without blocks and is not stored yet, so `messages` shows it only from
        // its first block on. It must be made by make_shared, since waitForBlock calls
        // shared_from_this.
        const auto reply = std::make_shared<Reply>(
            *this, weak, TarvikMessage{tarvik::Uuid::random(), conversationID, TarvikMessageRole::agent, {}, {}});
        reply->waitForBlock(*feed);
    });
    return tarvik::Stream<TarvikMessage>(std::move(channel));
}
