#include "TarvikKit/Model/GeminiAdapter.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <map>

using tarvik::json::Value;
using namespace tarvik::wire;

// Gemini signs some of the function calls it makes and wants each signature back, unchanged,
// beside its call when the conversation goes on. A reply keeps one as a reasoning block that
// names the call it belongs to.
namespace {

constexpr const char* signatureKey = "thoughtSignature";

std::string signatureBlock(const std::string& callID, const std::string& signature)
{
    return compact(Value{{"callID", callID}, {signatureKey, signature}});
}

// Call id to signature, from the message's blocks that are signatures.
std::map<std::string, std::string, std::less<>> signatures(const TarvikModelMessage& message)
{
    std::map<std::string, std::string, std::less<>> found;
    for (const std::string& block : message.reasoningBlocks)
        if (const auto object = parseObject(block))
            if (const std::string* callID = stringMember(*object, "callID"))
                if (const std::string* signature = stringMember(*object, signatureKey))
                    found[*callID] = *signature;
    return found;
}

// The tool each call of the conversation went to, by call id: Gemini matches a function's
// response to its call by the function's name, while our side keeps the call id.
std::map<std::string, std::string, std::less<>> toolsByCallID(const TarvikModelRequest& request)
{
    std::map<std::string, std::string, std::less<>> tools;
    for (const TarvikModelMessage& message : request.messages)
        for (const TarvikModelMessage::Call& call : message.toolCalls)
            tools[call.id] = call.tool;
    return tools;
}

bool isThought(const Value& part)
{
    const Value* thought = member(part, "thought");
    return thought && thought->is_boolean() && thought->get<bool>();
}

} // namespace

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
    const auto tools = toolsByCallID(request);
    Value contents = Value::array();
    for (const TarvikModelMessage& message : request.messages) {
        Value parts = Value::array();
        if (!message.text.empty())
            parts.push_back({{"text", message.text}});
        const auto signedCalls = signatures(message);
        for (const TarvikModelMessage::Call& call : message.toolCalls) {
            Value part = {{"functionCall", {{"name", call.tool}, {"args", argumentsObject(call.argumentsJSON)}}}};
            if (const auto signature = signedCalls.find(call.id); signature != signedCalls.end())
                part[signatureKey] = signature->second;
            parts.push_back(std::move(part));
        }
        for (const TarvikModelMessage::Result& result : message.toolResults) {
            const auto tool = tools.find(result.callID);
            const std::string& name = tool != tools.end() ? tool->second : result.callID;
            parts.push_back({{"functionResponse", {{"name", name}, {"response", {{"content", result.content}}}}}});
        }
        if (parts.empty())
            continue;
        contents.push_back(
            {{"role", message.role == TarvikRole::assistant ? "model" : "user"}, {"parts", std::move(parts)}});
    }
    Value body = {{"contents", std::move(contents)},
                  {"generationConfig", {{"maxOutputTokens", request.maxOutputTokens}}}};
    if (const std::string system = request.systemText(); !system.empty())
        body["systemInstruction"] = {{"parts", Value::array({{{"text", system}}})}};
    if (!request.tools.empty()) {
        Value declarations = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            declarations.push_back({{"name", tool.name},
                                    {"description", tool.summary},
                                    {"parameters", schemaObject(tool.parametersJSON)}});
        body["tools"] = Value::array({{{"functionDeclarations", std::move(declarations)}}});
    }
    // The model id is outside text: escaped, it cannot reach another path or query.
    const std::string url = m_host + "/v1beta/models/" + tarvik::http::escapePathSegment(request.model.model) +
                            ":generateContent";
    return jsonPost(url, {{"x-goog-api-key", key}, {"content-type", "application/json"}}, body);
}

TarvikModelReply TarvikGeminiAdapter::decode(std::string_view body) const
{
    const Value reply = replyObject(body);
    const Value* candidates = objectArrayMember(reply, "candidates");
    if (!candidates || candidates->empty())
        throw TarvikModelFailure::malformedReply("no candidates in reply");
    const Value& candidate = candidates->front();
    TarvikModelReply result{"", {}, TarvikStopReason::unknown, std::nullopt, std::nullopt};
    const Value* content = objectMember(candidate, "content");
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
            const std::string id = *name + "#" + std::to_string(i);
            result.toolCalls.push_back({id, *name, args ? compact(*args) : "{}"});
            if (const std::string* signature = stringMember(part, signatureKey))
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
    if (status < 500)
        return TarvikModelFailure::refusedByProvider(message);
    return TarvikModelFailure::modelUnavailable(m_providerID, message);
}
