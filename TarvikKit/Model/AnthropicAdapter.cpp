#include "TarvikKit/Model/AnthropicAdapter.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

using tarvik::json::Value;
using namespace tarvik::wire;

namespace {

bool isThinking(const std::string& blockType)
{
    return blockType == "thinking" || blockType == "redacted_thinking";
}

// The message's thinking blocks; the reasoning another provider left in the conversation is not
// for this one.
std::vector<Value> thinkingBlocks(const TarvikModelMessage& message)
{
    std::vector<Value> blocks;
    for (const std::string& block : message.reasoningBlocks)
        if (auto object = parseObject(block))
            if (const std::string* type = stringMember(*object, "type"); type && isThinking(*type))
                blocks.push_back(std::move(*object));
    return blocks;
}

Value encodeMessage(const TarvikModelMessage& message, bool withReasoning)
{
    Value content = Value::array();
    if (withReasoning)
        for (Value& block : thinkingBlocks(message))
            content.push_back(std::move(block));
    if (!message.text.empty())
        content.push_back({{"type", "text"}, {"text", message.text}});
    for (const TarvikModelMessage::Call& call : message.toolCalls)
        content.push_back({{"type", "tool_use"},
                           {"id", call.id},
                           {"name", call.tool},
                           {"input", argumentsObject(call.argumentsJSON)}});
    for (const TarvikModelMessage::Result& result : message.toolResults)
        content.push_back({{"type", "tool_result"},
                           {"tool_use_id", result.callID},
                           {"content", result.content},
                           {"is_error", result.isError}});
    return {{"role", message.role == TarvikRole::assistant ? "assistant" : "user"}, {"content", std::move(content)}};
}

// With thinking on, Anthropic wants the budget below max_tokens (and leaves the rest for the
// answer), and wants a tool-calling assistant turn that is being answered to start with the
// thinking blocks it came with. Where either cannot be met the request goes without thinking.
std::optional<std::int64_t> thinkingBudget(const TarvikModelRequest& request)
{
    if (!request.model.effort)
        return std::nullopt;
    const std::int64_t budget = std::min(TarvikAnthropicAdapter::budget(*request.model.effort),
                                         request.maxOutputTokens / 2);
    if (budget < TarvikAnthropicAdapter::minimumThinkingBudget)
        return std::nullopt;
    const auto lastAssistant = std::find_if(
        request.messages.rbegin(), request.messages.rend(),
        [](const TarvikModelMessage& m) { return m.role == TarvikRole::assistant; });
    if (lastAssistant != request.messages.rend() && !lastAssistant->toolCalls.empty() &&
        thinkingBlocks(*lastAssistant).empty())
        return std::nullopt;
    return budget;
}

} // namespace

TarvikStopReason TarvikAnthropicAdapter::stopReason(std::string_view reason)
{
    if (reason == "end_turn" || reason == "stop_sequence")
        return TarvikStopReason::finished;
    if (reason == "tool_use")
        return TarvikStopReason::toolUse;
    if (reason == "max_tokens")
        return TarvikStopReason::lengthCapped;
    if (reason == "refusal")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

std::int64_t TarvikAnthropicAdapter::statusOfErrorType(std::string_view type)
{
    if (type == "authentication_error")
        return 401;
    if (type == "permission_error")
        return 403;
    if (type == "not_found_error")
        return 404;
    if (type == "request_too_large")
        return 413;
    if (type == "rate_limit_error")
        return 429;
    if (type == "overloaded_error")
        return 529;
    if (type == "invalid_request_error")
        return 400;
    return 500;
}

std::int64_t TarvikAnthropicAdapter::budget(std::string_view effort)
{
    const std::string label = tarvik::text::lowercased(effort);
    if (label == "low" || label == "fast")
        return 2048;
    if (label == "high" || label == "maximum")
        return 16384;
    return 8192;
}

tarvik::http::Request TarvikAnthropicAdapter::encode(const TarvikModelRequest& request, const std::string& key) const
{
    const auto thinking = thinkingBudget(request);
    Value messages = Value::array();
    for (const TarvikModelMessage& message : request.messages)
        messages.push_back(encodeMessage(message, thinking.has_value()));
    Value body = {
        {"model", request.model.model}, {"max_tokens", request.maxOutputTokens}, {"messages", std::move(messages)}};
    if (const std::string system = request.systemText(); !system.empty())
        body["system"] = system;
    if (!request.tools.empty()) {
        Value tools = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            tools.push_back({{"name", tool.name},
                             {"description", tool.summary},
                             {"input_schema", schemaObject(tool.parametersJSON)}});
        body["tools"] = std::move(tools);
    }
    if (thinking)
        body["thinking"] = {{"type", "enabled"}, {"budget_tokens", *thinking}};
    return jsonPost(m_endpoint,
                    {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}},
                    body);
}

TarvikModelReply TarvikAnthropicAdapter::decode(std::string_view body) const
{
    const Value reply = replyObject(body);
    const std::string* reason = stringMember(reply, "stop_reason");
    TarvikModelReply result{
        "", {}, reason ? stopReason(*reason) : TarvikStopReason::unknown, std::nullopt, std::nullopt};
    if (const Value* blocks = objectArrayMember(reply, "content")) {
        for (const Value& block : *blocks) {
            const std::string* type = stringMember(block, "type");
            if (!type)
                continue;
            if (*type == "text") {
                if (const std::string* text = stringMember(block, "text"))
                    result.text += *text;
            } else if (*type == "tool_use") {
                const std::string* id = stringMember(block, "id");
                const std::string* name = stringMember(block, "name");
                if (!id || !name)
                    continue;
                const Value* input = member(block, "input");
                result.toolCalls.push_back({*id, *name, input ? compact(*input) : "{}"});
            } else if (isThinking(*type)) {
                result.reasoningBlocks.push_back(compact(block));
            }
        }
    }
    if (const Value* usage = objectMember(reply, "usage")) {
        result.inputTokens = integerMember(*usage, "input_tokens");
        result.outputTokens = integerMember(*usage, "output_tokens");
    }
    return result;
}

TarvikModelFailure TarvikAnthropicAdapter::failure(std::int64_t status, std::string_view body) const
{
    const std::string message = errorMessage(status, body);
    switch (status) {
    case 401:
    case 403: return TarvikModelFailure::noCredentials(m_providerID);
    case 404:
    case 503:
    case 529: return TarvikModelFailure::modelUnavailable(m_providerID, message);
    case 429: return TarvikModelFailure::rateLimited(m_providerID);
    case 413: return TarvikModelFailure::contextTooLong();
    default: break;
    }
    const std::string lowered = tarvik::text::lowercased(message);
    if (lowered.find("context") != std::string::npos || lowered.find("too long") != std::string::npos)
        return TarvikModelFailure::contextTooLong();
    return TarvikModelFailure::refusedByProvider(message);
}
