/*
 * Turns a model request into a chat-completions HTTP call and reads the provider's answer back.
 * Encoding takes the body from the shared request writer and adds a bearer key; decoding reads the
 * first choice and turns its text, tool calls, finish reason and token counts into a reply. Error
 * answers take a separate path that sorts them by status, error code and message text. The
 * factories differ only in provider id, address and whether an effort is accepted.
 */
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"

#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

using tarvik::json::Value;
using namespace tarvik::wire;

TarvikOpenAICompatibleAdapter TarvikOpenAICompatibleAdapter::openAI()
{
    return {"openai", "https://api.openai.com/v1/chat/completions", true};
}

TarvikOpenAICompatibleAdapter TarvikOpenAICompatibleAdapter::kimi()
{
    return {"kimi", "https://api.moonshot.ai/v1/chat/completions", false};
}

TarvikStopReason TarvikOpenAICompatibleAdapter::stopReason(std::string_view reason)
{
    if (reason == "stop")
        return TarvikStopReason::finished;
    if (reason == "tool_calls" || reason == "function_call")
        return TarvikStopReason::toolUse;
    if (reason == "length")
        return TarvikStopReason::lengthCapped;
    if (reason == "content_filter")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

tarvik::http::Request TarvikOpenAICompatibleAdapter::encode(const TarvikModelRequest& request,
                                                            const std::string& key) const
{
    return jsonPost(
        m_endpoint, {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}},
        requestBody(TarvikWireShape::chatCompletions, request, {.acceptsReasoningEffort = m_acceptsEffort}));
}

TarvikModelReply TarvikOpenAICompatibleAdapter::decode(std::string_view body) const
{
    const Value reply = replyObject(body);
    const Value* choices = objectArrayMember(reply, "choices");
    if (!choices || choices->empty())
        throw TarvikModelFailure::malformedReply("no choices in reply");
    const Value& choice = choices->front();
    const Value* messageFound = objectMember(choice, "message");
    // An absent message reads as an empty object, so the reply comes out without text or calls
    // instead of failing.
    const Value message = messageFound ? *messageFound : Value::object();

    const std::string* content = stringMember(message, "content");
    std::vector<TarvikModelMessage::Call> calls;
    if (const Value* toolCalls = objectArrayMember(message, "tool_calls")) {
        for (const Value& call : *toolCalls) {
            const std::string* id = stringMember(call, "id");
            const Value* function = objectMember(call, "function");
            const std::string* name = function ? stringMember(*function, "name") : nullptr;
            // A call without an id or a name is dropped on its own; the calls around it are kept.
            if (!id || !name)
                continue;
            const std::string* arguments = stringMember(*function, "arguments");
            // Missing arguments become an empty JSON object, while arguments that are present are
            // passed on as text without being parsed.
            calls.push_back({*id, *name, arguments ? *arguments : "{}"});
        }
    }

    const std::string* reason = stringMember(choice, "finish_reason");
    const TarvikStopReason stop = reason ? stopReason(*reason) : TarvikStopReason::unknown;

    std::optional<std::int64_t> input;
    std::optional<std::int64_t> output;
    if (const Value* usage = objectMember(reply, "usage")) {
        input = integerMember(*usage, "prompt_tokens");
        output = integerMember(*usage, "completion_tokens");
    }
    return {content ? *content : std::string(), std::move(calls), stop, input, output};
}

TarvikModelFailure TarvikOpenAICompatibleAdapter::failure(std::int64_t status, std::string_view body) const
{
    const std::string message = errorMessage(status, body);
    std::string code;
    if (const auto object = parseObject(body))
        if (const Value* error = objectMember(*object, "error"))
            if (const std::string* found = stringMember(*error, "code"))
                code = *found;

    // Status comes first here, so a 429 whose message mentions the context length still counts as
    // rate limited.
    if (status == 401 || status == 403)
        return TarvikModelFailure::noCredentials(m_providerID);
    if (status == 404)
        return TarvikModelFailure::modelUnavailable(m_providerID, message);
    if (status == 429)
        return TarvikModelFailure::rateLimited(m_providerID);
    // This has to stay ahead of the check for 500 and above: a 500 answer saying "Maximum Context
    // Length" is reported as too long a context, not as an unavailable model.
    if (code == "context_length_exceeded" ||
        tarvik::text::lowercased(message).find("context length") != std::string::npos)
        return TarvikModelFailure::contextTooLong();
    if (status >= 500)
        return TarvikModelFailure::modelUnavailable(m_providerID, message);
    return TarvikModelFailure::refusedByProvider(message);
}
