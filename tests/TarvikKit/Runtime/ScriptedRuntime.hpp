/*
 * Test doubles for the two things an agent run talks to: a tool and a model transport.
 * ScriptedTool counts its runs and answers through the body the test gave it, while ScriptedModel
 * records each parsed request and then hands back a scripted response. chatAnswer builds the
 * response text and answer wraps it, so their result can go straight into the model's queue.
 */
#pragma once

#include "TarvikKit/Model/Transport.hpp"
#include "TarvikKit/Runtime/AgentTool.hpp"
#include "TarvikPlatform/Http.hpp"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kit {

// A tool whose schema, needs and behaviour the test gives.
class ScriptedTool final : public TarvikAgentTool {
public:
    // With no body given, each run answers ok with the text "done".
    ScriptedTool(std::string name, TarvikToolNeeds needs,
                 std::function<TarvikToolResult(const TarvikToolCall&)> body = {})
        : m_name(std::move(name)), m_needs(std::move(needs)), m_body(std::move(body))
    {}
    TarvikToolSchema schema() const override { return {m_name, "Does " + m_name + ".", "{}"}; }
    TarvikToolNeeds needs() const override { return m_needs; }
    TarvikToolResult run(const TarvikToolCall& call, std::stop_token) override
    {
        // Counted before the body is called, so a body that throws still counts as a run.
        ++runs;
        if (m_body)
            return m_body(call);
        return ok(call, "done");
    }
    static TarvikToolResult ok(const TarvikToolCall& call, std::string text, std::vector<std::string> touched = {})
    {
        return {call.id,
                TarvikToolResult::Status::ok,
                {std::move(text), TarvikTrust::toolResult, "tool", std::nullopt},
                std::nullopt,
                std::move(touched),
                {}};
    }
    int runs = 0;

private:
    std::string m_name;
    TarvikToolNeeds m_needs;
    std::function<TarvikToolResult(const TarvikToolCall&)> m_body;
};

// Answers model calls with chat-completions bodies queued by the test and keeps what was sent.
class ScriptedModel final : public TarvikTransport {
public:
    // Mutable because send is const yet takes from the front.
    mutable std::deque<tarvik::http::Response> answers;
    // When set, this answers each request and the queue is left untouched.
    std::function<tarvik::http::Response()> always;
    mutable std::vector<nlohmann::json> sent;
    tarvik::http::Response send(const tarvik::http::Request& request, std::stop_token) const override
    {
        // Recorded before an answer is chosen, so the request is kept even when the queue is empty
        // and send throws.
        sent.push_back(nlohmann::json::parse(request.body));
        if (always)
            return always();
        if (answers.empty())
            throw std::runtime_error("no answer left");
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

inline std::string chatAnswer(const std::string& text,
                              const std::vector<std::pair<std::string, std::string>>& calls = {})
{
    nlohmann::json message = {{"role", "assistant"}, {"content", text}};
    // Ids come from the position, so two calls get call_0 and call_1, and the next answer starts
    // at call_0 again. With no calls the tool_calls key is absent.
    for (std::size_t i = 0; i < calls.size(); ++i)
        message["tool_calls"].push_back({{"id", "call_" + std::to_string(i)},
                                         {"type", "function"},
                                         {"function", {{"name", calls[i].first}, {"arguments", calls[i].second}}}});
    return nlohmann::json{
        {"choices", {{{"message", message}, {"finish_reason", calls.empty() ? "stop" : "tool_calls"}}}},
        {"usage", {{"prompt_tokens", 10}, {"completion_tokens", 5}}}}
        .dump();
}

inline tarvik::http::Response answer(std::string body, int status = 200)
{
    return {.status = status, .body = std::move(body)};
}

} // namespace kit
