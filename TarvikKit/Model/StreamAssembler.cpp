#include "TarvikKit/Model/StreamAssembler.hpp"

#include <algorithm>

namespace {

template<class... F>
struct Overloaded : F... {
    using F::operator()...;
};

} // namespace

void TarvikStreamAssembler::note(const std::string& key)
{
    if (!m_arguments.contains(key)) {
        m_order.push_back(key);
        m_arguments.emplace(key, std::string());
    }
}

void TarvikStreamAssembler::accept(const TarvikStreamEvent& event)
{
    using E = TarvikStreamEvent;
    std::visit(Overloaded{
                   [&](const E::Text& e) { m_text += e.text; },
                   [&](const E::Thinking& e) { m_thinking += e.text; },
                   [&](const E::ToolBegan& e) {
                       note(e.key);
                       m_names[e.key] = e.tool;
                       m_ids[e.key] = e.callID;
                   },
                   [&](const E::ToolArguments& e) {
                       note(e.key);
                       m_arguments[e.key] += e.fragment;
                   },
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
        const auto name = m_names.find(key);
        if (name == m_names.end())
            continue;
        const auto id = m_ids.find(key);
        const std::string& arguments = m_arguments.at(key);
        calls.push_back({id != m_ids.end() ? id->second : key, name->second, arguments.empty() ? "{}" : arguments});
    }
    const TarvikStopReason stop
        = (m_stop == TarvikStopReason::unknown && !calls.empty()) ? TarvikStopReason::toolUse : m_stop;
    return {m_text, std::move(calls), stop, m_inputTokens, m_outputTokens};
}
