/*
 * Turns a provider-neutral request into a Gemini HTTP call and reads the answer, or the error,
 * back into neutral types. A gateway without a relay calls encode first, then decode for a status
 * from 200 to 299 and failure for any other. No call changes the adapter, so what a later turn
 * needs, such as a function call's signature, travels in the reply itself.
 */
#include "TarvikKit/Model/GeminiAdapter.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

using tarvik::json::Value;
using namespace tarvik::wire;

namespace {

bool isThought(const Value& part)
{
    // A missing or non-boolean "thought" counts as no thought; the type is checked first so that
    // get<bool>() only meets a boolean.
    const Value* thought = member(part, "thought");
    return thought && thought->is_boolean() && thought->get<bool>();
}

} // namespace

std::string TarvikGeminiAdapter::signatureBlock(const std::string& callID, const std::string& signature)
{
    return compact(Value{{"callID", callID}, {signatureKey, signature}});
}

TarvikStopReason TarvikGeminiAdapter::stopReason(std::string_view reason)
{
    if (reason == "STOP")
        return TarvikStopReason::finished;
    if (reason == "MAX_TOKENS")
        return TarvikStopReason::lengthCapped;
    if (reason == "SAFETY" || reason == "BLOCKLIST" || reason == "PROHIBITED_CONTENT")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

tarvik::http::Request TarvikGeminiAdapter::encode(const TarvikModelRequest& request, const std::string& key) const
{
    // The model id is outside text: escaped, it cannot reach another path or query.
    const std::string url = m_host + "/v1beta/models/" + tarvik::http::escapePathSegment(request.model.model) +
                            ":generateContent";
    // The key goes in a header, which keeps it out of the URL.
    return jsonPost(url, {{"x-goog-api-key", key}, {"content-type", "application/json"}},
                    requestBody(TarvikWireShape::geminiContents, request));
}

TarvikModelReply TarvikGeminiAdapter::decode(std::string_view body) const
{
    const Value reply = replyObject(body);
    const Value* candidates = objectArrayMember(reply, "candidates");
    // A missing list and an empty one both fail here, so front() below has an element to return.
    if (!candidates || candidates->empty())
        throw TarvikModelFailure::malformedReply("no candidates in reply");
    const Value& candidate = candidates->front();
    TarvikModelReply result{"", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt};
    const Value* content = objectMember(candidate, "content");
    // A candidate without content or parts is no error: the text stays empty and the finish reason
    // is still read, so a "SAFETY" stop comes out as refused.
    if (const Value* parts = content ? objectArrayMember(*content, "parts") : nullptr) {
        for (std::size_t i = 0; i < parts->size(); ++i) {
            const Value& part = (*parts)[i];
            if (isThought(part))
                continue; // the model's reasoning, not its answer
            if (const std::string* text = stringMember(part, "text"))
                result.text += *text;
            const Value* call = objectMember(part, "functionCall");
            const std::string* name = call ? stringMember(*call, "name") : nullptr;
            if (!name)
                continue;
            const Value* args = member(*call, "args");
            // The index counts every part, thoughts and texts included, so two calls of one
            // function in a reply get different ids: "find" at parts 1 and 2 gives "find#1" and
            // "find#2".
            const std::string id = *name + "#" + std::to_string(i);
            // A call without "args" gets an empty object, so the arguments are still JSON text.
            result.toolCalls.push_back({id, *name, args ? compact(*args) : "{}"});
            if (const std::string* signature = stringMember(part, TarvikGeminiAdapter::signatureKey))
                result.reasoningBlocks.push_back(signatureBlock(id, *signature));
        }
    }
    const std::string* reason = stringMember(candidate, "finishReason");
    if (!result.toolCalls.empty())
        result.stop = TarvikStopReason::toolUse;
    else if (reason)
        result.stop = stopReason(*reason);
    if (const Value* usage = objectMember(reply, "usageMetadata")) {
        result.inputTokens = integerMember(*usage, "promptTokenCount");
        result.outputTokens = integerMember(*usage, "candidatesTokenCount");
    }
    return result;
}

TarvikModelFailure TarvikGeminiAdapter::failure(std::int64_t status, std::string_view body) const
{
    const std::string message = errorMessage(status, body);
    // A 400 can mean a bad key as well as a bad request, and only the message tells them apart:
    // "API key not valid" matches once lowercased and becomes noCredentials.
    if (status == 400)
        return tarvik::text::lowercased(message).find("api key") != std::string::npos
                   ? TarvikModelFailure::noCredentials(m_providerID)
                   : TarvikModelFailure::refusedByProvider(message);
    if (status == 401 || status == 403)
        return TarvikModelFailure::noCredentials(m_providerID);
    if (status == 404)
        return TarvikModelFailure::modelUnavailable(m_providerID, message);
    if (status == 429)
        return TarvikModelFailure::rateLimited(m_providerID);
    // Takes the other statuses below 500, redirects included; 500 and up fall through to
    // modelUnavailable.
    if (status < 500)
        return TarvikModelFailure::refusedByProvider(message);
    return TarvikModelFailure::modelUnavailable(m_providerID, message);
}
