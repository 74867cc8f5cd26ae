/*
 * Translates between the application's model types and Anthropic's Messages format over HTTP.
 * encode() builds the request, decode() turns a complete answer into a reply, and failure() turns
 * a status and body into a failure kind. The static helpers hold the mappings of wire words, so
 * that a streamed answer can be judged by the same rules as a whole one.
 */
#include "TarvikKit/Model/AnthropicAdapter.hpp"

#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

using tarvik::json::Value;
using namespace tarvik::wire;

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

// Lets a stream error take the same path as an HTTP error: "overloaded_error" becomes 529, which
// failure() reports as an unavailable model. Unlisted types become 500.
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

tarvik::http::Request TarvikAnthropicAdapter::encode(const TarvikModelRequest& request, const std::string& key) const
{
    tarvik::http::Request sent = jsonPost(m_endpoint, {}, requestBody(TarvikWireShape::anthropicMessages, request));
    // Replaces the whole header set, so a header missing from anthropicHeaders() is not sent.
    sent.headers = anthropicHeaders(key);
    return sent;
}

bool TarvikAnthropicAdapter::isThinkingBlock(std::string_view type)
{
    return type == "thinking" || type == "redacted_thinking";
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
            // Blocks without a string type, or of a type not handled below, are passed over and do
            // not fail the reply.
            if (!type)
                continue;
            if (*type == "text") {
                if (const std::string* text = stringMember(block, "text"))
                    result.text += *text;
            } else if (*type == "tool_use") {
                const std::string* id = stringMember(block, "id");
                const std::string* name = stringMember(block, "name");
                // A call lacking either its id or its name is dropped.
                if (!id || !name)
                    continue;
                const Value* input = member(block, "input");
                // Arguments are kept as JSON text, so a missing input becomes an empty object and
                // not an empty string.
                result.toolCalls.push_back({*id, *name, input ? compact(*input) : "{}"});
            } else if (isThinkingBlock(*type)) {
                // Keeps the entire block, not just its text, because it is sent back to the model.
                result.reasoningBlocks.push_back(compact(block));
            }
        }
    }
    // Without a usage object both counts stay empty, which differs from zero.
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
    // Statuses such as 400 do not tell an overlong prompt from other errors, so the message
    // decides: 400 with "Prompt is too long" gives contextTooLong.
    const std::string lowered = tarvik::text::lowercased(message);
    if (lowered.find("context") != std::string::npos || lowered.find("too long") != std::string::npos)
        return TarvikModelFailure::contextTooLong();
    return TarvikModelFailure::refusedByProvider(message);
}
