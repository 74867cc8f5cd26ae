/*
 * Folds the events of one streamed answer into running state and builds a reply from it on
 * request. Text and thinking are appended as they arrive, while tool calls gather under their
 * stream key, with a separate list keeping the order in which keys first appeared. Building a
 * reply changes nothing, so it can be done mid-stream; finishing adds the checks for a reported
 * failure and a missing end.
 */
#include "TarvikKit/Model/StreamAssembler.hpp"

#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"

#include <algorithm>

TarvikStreamAssembler::PendingCall& TarvikStreamAssembler::call(const std::string& key)
{
    // An existing entry is left untouched, so a key enters `m_order` once and every key there has
    // its entry in `m_calls`, which reply() relies on.
    const auto [found, isNew] = m_calls.try_emplace(key);
    if (isNew)
        m_order.push_back(key);
    return found->second;
}

void TarvikStreamAssembler::accept(const TarvikStreamEvent& event)
{
    using E = TarvikStreamEvent;
    std::visit(
        tarvik::Overloaded{
            [&](const E::Text& e) { m_text += e.text; },
            [&](const E::Thinking& e) {
                m_thinking += e.text;
                m_blockThinking += e.text;
            },
            [&](const E::ThinkingSigned& e) {
                // Pieces "A" and "B" followed by a signature become one block with thinking "AB";
                // clearing afterwards keeps them out of the next block.
                m_reasoningBlocks.push_back(tarvik::wire::compact(
                    {{"type", "thinking"}, {"thinking", m_blockThinking}, {"signature", e.signature}}));
                m_blockThinking.clear();
            },
            [&](const E::ThinkingRedacted& e) {
                m_reasoningBlocks.push_back(tarvik::wire::compact({{"type", "redacted_thinking"}, {"data", e.data}}));
            },
            [&](const E::ToolBegan& e) {
                PendingCall& began = call(e.key);
                began.tool = e.tool;
                began.id = e.callID;
                if (!e.signature.empty())
                    m_reasoningBlocks.push_back(TarvikGeminiAdapter::signatureBlock(e.callID, e.signature));
            },
            [&](const E::ToolArguments& e) { call(e.key).arguments += e.fragment; },
            [&](const E::ToolEnded& e) {
                // Looks the key up without call(), so an end for an unknown key adds no call.
                // Fragments already joined win over the repeated whole.
                if (const auto found = m_calls.find(e.key); found != m_calls.end() && found->second.arguments.empty())
                    found->second.arguments = e.arguments;
            },
            [&](const E::Finished& e) { m_stop = e.reason; },
            [&](const E::Usage& e) {
                // Counts replace earlier ones and are not summed; an absent count keeps the last
                // known.
                if (e.input)
                    m_inputTokens = e.input;
                if (e.output)
                    m_outputTokens = e.output;
            },
            [&](const E::Ended&) { m_ended = true; },
            [&](const E::Failed& e) {
                if (!m_failure)
                    m_failure = e.failure;
            },
        },
        event.value);
}

TarvikModelReply TarvikStreamAssembler::reply() const
{
    std::vector<TarvikModelMessage::Call> calls;
    for (const std::string& key : m_order) {
        const PendingCall& pending = m_calls.at(key);
        if (pending.tool) // arguments without a start make no call
            calls.push_back({pending.id, *pending.tool, pending.arguments.empty() ? "{}" : pending.arguments});
    }
    // Gemini says "STOP" also when it calls functions: an answer with calls waits for their
    // results, whatever its provider called the stop.
    const bool waitsForTools = !calls.empty() &&
                               (m_stop == TarvikStopReason::unknown || m_stop == TarvikStopReason::finished);
    // lengthCapped and refused stay as they are, even with calls.
    return {m_text,        std::move(calls), waitsForTools ? TarvikStopReason::toolUse : m_stop,
            m_inputTokens, m_outputTokens,   m_reasoningBlocks};
}

TarvikModelReply TarvikStreamAssembler::finish() const
{
    // Checked before the missing end, so a stream that failed and then broke off throws the
    // provider's failure.
    if (m_failure)
        throw *m_failure;
    if (!m_ended)
        throw TarvikModelFailure::network("the answer stream stopped before its end");
    return reply();
}
