#include "TarvikKit/Model/StreamAssembler.hpp"

#include "TarvikPlatform/Overloaded.hpp"

#include <algorithm>

TarvikStreamAssembler::PendingCall& TarvikStreamAssembler::call(const std::string& key)
{
    const auto [found, isNew] = m_calls.try_emplace(key);
    if (isNew)
        m_order.push_back(key);
    return found->second;
}

void TarvikStreamAssembler::accept(const TarvikStreamEvent& event)
{
    using E = TarvikStreamEvent;
    std::visit(tarvik::Overloaded{
                   [&](const E::Text& e) { m_text += e.text; },
                   [&](const E::Thinking& e) { m_thinking += e.text; },
                   [&](const E::ToolBegan& e) {
                       PendingCall& began = call(e.key);
                       began.tool = e.tool;
                       began.id = e.callID;
                   },
                   [&](const E::ToolArguments& e) { call(e.key).arguments += e.fragment; },
                   [](const E::ToolEnded&) {},
                   [&](const E::Finished& e) { m_stop = e.reason; },
                   [&](const E::Usage& e) {
                       if (e.input)
                           m_inputTokens = e.input;
                       if (e.output)
                           m_outputTokens = e.output;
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
    const TarvikStopReason stop = (m_stop == TarvikStopReason::unknown && !calls.empty()) ? TarvikStopReason::toolUse
                                                                                          : m_stop;
    return {m_text, std::move(calls), stop, m_inputTokens, m_outputTokens};
}
