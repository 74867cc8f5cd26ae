/*
 * Sends model requests in the OpenAI Responses format and reads the answers. Encoding adds a
 * bearer key to a body from the shared request writer. Decoding walks the "output" items in order,
 * gathering message text and function calls into one reply, and settles the stop reason last,
 * since it depends on both the status and the calls found. Error answers are sorted by status and
 * message text.
 */
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"

#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

using tarvik::json::Value;
using namespace tarvik::wire;

namespace {

// The returned view borrows a string held by the response, so the response must outlive it.
// Without details or a reason the view is empty.
std::string_view incompleteReason(const Value& response)
{
    const Value* details = objectMember(response, "incomplete_details");
    const std::string* reason = details ? stringMember(*details, "reason") : nullptr;
    return reason ? std::string_view(*reason) : std::string_view();
}

} // namespace

TarvikOpenAIResponsesAdapter TarvikOpenAIResponsesAdapter::openAI()
{
    return {"openai-responses", "https://api.openai.com/v1/responses"};
}

TarvikStopReason TarvikOpenAIResponsesAdapter::stopReason(std::string_view status, std::string_view incompleteReason)
{
    if (status.empty() || status == "completed")
        return TarvikStopReason::finished;
    // An incomplete response needs a known reason to be classed; with a different or empty one it
    // falls through to unknown.
    if (status == "incomplete" && incompleteReason == "max_output_tokens")
        return TarvikStopReason::lengthCapped;
    if (status == "incomplete" && incompleteReason == "content_filter")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

tarvik::http::Request TarvikOpenAIResponsesAdapter::encode(const TarvikModelRequest& request,
                                                           const std::string& key) const
{
    return jsonPost(m_endpoint, {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}},
                    requestBody(TarvikWireShape::openAIResponses, request));
}

TarvikModelReply TarvikOpenAIResponsesAdapter::decode(std::string_view body) const
{
    const Value reply = replyObject(body);
    const Value* output = objectArrayMember(reply, "output");
    if (!output)
        throw TarvikModelFailure::malformedReply("no output in reply");
    const std::string* status = stringMember(reply, "status");
    TarvikModelReply result{
        "", {}, stopReason(status ? *status : "", incompleteReason(reply)), std::nullopt, std::nullopt};
    // Items of other types, or without a type, are passed over, so a reasoning item between two
    // messages leaves the text and calls intact.
    for (const Value& item : *output) {
        const std::string* type = stringMember(item, "type");
        if (!type)
            continue;
        if (*type == "message") {
            // Text from all parts of all message items is joined without a separator: parts "Hel"
            // and "lo" give "Hello".
            if (const Value* parts = objectArrayMember(item, "content"))
                for (const Value& part : *parts)
                    if (const std::string* text = stringMember(part, "text"))
                        result.text += *text;
        } else if (*type == "function_call") {
            const std::string* id = stringMember(item, "call_id");
            const std::string* name = stringMember(item, "name");
            if (!id || !name)
                continue;
            const std::string* arguments = stringMember(item, "arguments");
            result.toolCalls.push_back({*id, *name, arguments ? *arguments : "{}"});
        }
    }
    // Calls override the stop reason read from the status: a "completed" response with one call
    // ends as toolUse, not as finished.
    if (!result.toolCalls.empty())
        result.stop = TarvikStopReason::toolUse;
    if (const Value* usage = objectMember(reply, "usage")) {
        result.inputTokens = integerMember(*usage, "input_tokens");
        result.outputTokens = integerMember(*usage, "output_tokens");
    }
    return result;
}

TarvikModelFailure TarvikOpenAIResponsesAdapter::failure(std::int64_t status, std::string_view body) const
{
    const std::string message = errorMessage(status, body);
    if (status == 401 || status == 403)
        return TarvikModelFailure::noCredentials(m_providerID);
    if (status == 429)
        return TarvikModelFailure::rateLimited(m_providerID);
    if (status == 404)
        return TarvikModelFailure::modelUnavailable(m_providerID, message);
    // Checked before the split at 500, so a message about the context length wins for a 400 and a
    // 500 alike.
    if (tarvik::text::lowercased(message).find("context length") != std::string::npos)
        return TarvikModelFailure::contextTooLong();
    if (status < 500)
        return TarvikModelFailure::refusedByProvider(message);
    return TarvikModelFailure::modelUnavailable(m_providerID, message);
}
