#pragma once

#include "TarvikKit/Model/ModelReply.hpp"
#include "TarvikKit/Model/StreamEvent.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Collects the events of one streamed answer into one reply; it can be asked at any point.
class TarvikStreamAssembler {
public:
    void accept(const TarvikStreamEvent& event);
    // What has arrived so far, as a reply.
    TarvikModelReply reply() const;
    // The reply of a stream that has stopped. Throws the first failure the provider reported in
    // it, or TarvikModelFailure::network when it stopped before the provider's end of the answer:
    // a cut-off answer is never taken for a whole one, and the caller may try again.
    TarvikModelReply finish() const;

    // The joined thinking text, which the reply does not carry.
    const std::string& reportedThinking() const { return m_thinking; }
    bool isEmpty() const
    {
        return m_text.empty() && m_thinking.empty() && m_order.empty() && m_reasoningBlocks.empty();
    }

private:
    // What the events under one tool-call key have told so far.
    struct PendingCall {
        std::optional<std::string> tool; // set, together with `id`, by the call's start
        std::string id;
        std::string arguments;
    };

    // The call under `key`, put in order when the key is new.
    PendingCall& call(const std::string& key);

    std::string m_text;
    std::string m_thinking;
    // The thinking since the last block of it ended, and the blocks that go back with the reply.
    std::string m_blockThinking;
    std::vector<std::string> m_reasoningBlocks;
    std::vector<std::string> m_order;
    std::unordered_map<std::string, PendingCall> m_calls;
    TarvikStopReason m_stop = TarvikStopReason::unknown;
    bool m_ended = false;
    std::optional<TarvikModelFailure> m_failure;
    std::optional<std::int64_t> m_inputTokens;
    std::optional<std::int64_t> m_outputTokens;
};
