/*
 * Carries one model turn over three wire shapes: chat completions, OpenAI Responses and Gemini
 * contents. Each method fetches the stored key, refuses to go on when there is neither a key nor
 * the proxy, builds the body for its shape and hands the reply to a stream reader. The first two
 * pass their request through routed before reading. Gemini tries a streaming call first and falls
 * back to a whole reply when streaming is unavailable.
 */
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/StreamEvent.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/ProviderKeys.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Providers/ProviderAddress.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

#include <variant>

namespace {

// Shared by the chat completions and Responses paths, so both use the same root for OpenAI.
std::string openAIRoot()
{
    return tarvik::builder::providerRoot("TARVIK_OPENAI_API", "https://api.openai.com");
}

// The root of a chat-completions provider's interface.
std::string chatRoot(TarvikAgentProvider provider)
{
    switch (provider) {
    case TarvikAgentProvider::xai: return tarvik::builder::providerRoot("TARVIK_XAI_API", "https://api.x.ai");
    case TarvikAgentProvider::kimi:
        return tarvik::builder::providerRoot("TARVIK_MOONSHOT_API", "https://api.moonshot.ai");
    // completeOpenAICompatible rejects other providers before asking for a root, so from there
    // only openai arrives here.
    default: return openAIRoot();
    }
}

// Returns an empty string when no key is stored, which the callers read as a need for the proxy.
// Both OpenAI providers share one key, and kieResponses and kieGemini share the one in the default
// case.
std::string storedKey(TarvikAgentProvider provider)
{
    switch (provider) {
    case TarvikAgentProvider::xai: return TarvikXAIConfig::apiKey().value_or("");
    case TarvikAgentProvider::kimi: return TarvikKimiConfig::apiKey().value_or("");
    case TarvikAgentProvider::openai:
    case TarvikAgentProvider::openaiResponses: return TarvikOpenAIConfig::apiKey().value_or("");
    default: return TarvikKieConfig::apiKey().value_or("");
    }
}

tarvik::http::Request jsonPost(std::string url, const std::string& key, const tarvik::json::Value& body)
{
    tarvik::http::Request request;
    request.method = "POST";
    request.url = std::move(url);
    // 900 seconds is 15 minutes, so a long generation is not cut off early.
    request.timeout = std::chrono::seconds(900);
    // With an empty key this header is just "Bearer " and a blank; the callers get that far only
    // when the proxy is available.
    request.headers = {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}};
    request.body = tarvik::json::dump(body);
    return request;
}

} // namespace

std::string TarvikAppBuilderAgent::completeOpenAICompatible(const tarvik::json::Value& messages,
                                                            const TarvikAgentRequest& request,
                                                            const std::string& system, const OnText& onPartial,
                                                            const OnText& onThought, std::stop_token stop) const
{
    const std::string key = storedKey(request.provider);
    // Signed in, the backend carries the call without the person's own key.
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::noKey();
    const auto provider = request.provider;
    // This test follows the key test, so an unsupported provider with neither key nor proxy is
    // reported as a missing key.
    if (provider != TarvikAgentProvider::xai && provider != TarvikAgentProvider::kimi &&
        provider != TarvikAgentProvider::openai)
        throw TarvikAgentError::api("internal: openai path for " + std::string(tarvik::rawName(provider)));

    // Moonshot takes a thinking switch where the others take the effort.
    const bool moonshot = provider == TarvikAgentProvider::kimi;
    tarvik::json::Value body = tarvik::wire::requestBody(
        TarvikWireShape::chatCompletions, modelTurn(messages, request, system, std::nullopt),
        {.acceptsReasoningEffort = !moonshot, .effortVerbatim = true, .thinkingSwitch = moonshot});
    // Asks the provider for server-sent events, the form that consumeOpenAISSE reads.
    body["stream"] = true;

    const std::string address = chatRoot(provider) + "/v1/chat/completions";
    const std::string name = tarvik::displayName(provider);
    const Outgoing outgoing = routed(jsonPost(address, key, body), name, request.modelID, request.effort, false);
    // The host comes from the provider's own address, not from the request that routed returned.
    return consumeOpenAISSE(outgoing, name, tarvik::builder::hostOf(address), request.modelID, onPartial, onThought,
                            std::move(stop));
}

std::string TarvikAppBuilderAgent::completeKieResponses(const tarvik::json::Value& messages,
                                                        const TarvikAgentRequest& request, const std::string& system,
                                                        const OnText& onPartial, std::stop_token stop) const
{
    // Any provider other than openaiResponses is handled as Kie; this one choice sets the key, the
    // name used in errors and the root.
    const bool openAI = request.provider == TarvikAgentProvider::openaiResponses;
    const std::string key = storedKey(openAI ? TarvikAgentProvider::openaiResponses
                                             : TarvikAgentProvider::kieResponses);
    const std::string name = openAI ? std::string("OpenAI") : std::string(TarvikKieConfig::displayName);
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(name);

    // The path is appended as it stands, so endpointPath has to begin with a slash.
    const std::string address = (openAI ? openAIRoot() : TarvikKieConfig::baseURL()) +
                                request.endpointPath.value_or("/codex/v1/responses");
    tarvik::json::Value body = tarvik::wire::requestBody(TarvikWireShape::openAIResponses,
                                                         modelTurn(messages, request, system, std::nullopt),
                                                         {.effortVerbatim = true, .assistantTextAsInput = true});
    body["stream"] = true;

    const Outgoing outgoing = routed(jsonPost(address, key, body), name, request.modelID, request.effort, false);
    std::string host = tarvik::builder::hostOf(address);
    if (host.empty())
        host = TarvikKieConfig::defaultHost;
    // A streamed reply is built from its deltas; one that came without any is read whole from its
    // completion event.
    bool sawDelta = false;
    // The lambda holds sawDelta by reference, so the flag must outlive the consumeSSE call below.
    // With deltas "Hel" and "lo", the closing event's "Hello" is ignored; otherwise the text would
    // be added a second time.
    const Extract extract = [&sawDelta](const TarvikStreamEvent& event) -> std::string {
        if (const auto* text = std::get_if<TarvikStreamEvent::Text>(&event.value)) {
            sawDelta = true;
            return text->text;
        }
        // Even an empty delta sets the flag, so this branch serves only a stream that carried no
        // text event at all.
        if (const auto* ended = std::get_if<TarvikStreamEvent::Ended>(&event.value); ended && !sawDelta)
            return ended->text;
        return {};
    };
    return consumeSSE(outgoing, TarvikWireShape::openAIResponses, name, host, request.modelID, onPartial, extract,
                      std::move(stop));
}

std::string TarvikAppBuilderAgent::completeKieGemini(const tarvik::json::Value& messages,
                                                     const TarvikAgentRequest& request, const std::string& system,
                                                     const OnText& onPartial, std::stop_token stop) const
{
    const std::string key = storedKey(TarvikAgentProvider::kieGemini);
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(std::string(TarvikKieConfig::displayName));
    // Kept unchanged beside the streaming variant, because the fallback at the end needs the
    // original path.
    const std::string path = request.endpointPath.value_or("/gemini/v1/models/" + request.modelID + ":generateContent");

    // The same body serves both attempts: streaming is selected by the method name in the path, so
    // no "stream" field is set.
    const tarvik::json::Value body = tarvik::wire::requestBody(TarvikWireShape::geminiContents,
                                                               modelTurn(messages, request, system, 65536));

    std::string streaming = path;
    // A path that already names the streaming method is left alone.
    if (streaming.find(":streamGenerateContent") == std::string::npos) {
        constexpr std::string_view whole = ":generateContent";
        constexpr std::string_view streamed = ":streamGenerateContent";
        // Each search resumes after the inserted text: a match of 16 bytes becomes 22 and the next
        // search starts 22 bytes on. For a model "m", "/gemini/v1/models/m:generateContent"
        // becomes "/gemini/v1/models/m:streamGenerateContent".
        for (auto at = streaming.find(whole); at != std::string::npos; at = streaming.find(whole, at + streamed.size()))
            streaming.replace(at, whole.size(), streamed);
    }
    try {
        // The stop token is copied here, not moved, because the fallback may still need it.
        return streamKieGemini(streaming, key, body, request.modelID, onPartial, stop);
    } catch (const TarvikAgentError& error) {
        // Only an error that means streaming is unavailable leads to the second request. Other
        // agent errors are rethrown unchanged, and exceptions of unrelated types are not caught
        // here.
        if (!geminiStreamUnavailable(error))
            throw;
    }
    return completeKieGeminiWhole(path, key, body, request.modelID, onPartial, std::move(stop));
}
