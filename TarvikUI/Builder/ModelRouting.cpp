/*
 * Carries a turn to providers that speak chat completions, the responses format or Gemini's
 * generateContent. Each method fetches the stored key, stops early if there is neither a key nor
 * the proxy, and reshapes the same messages into the body its format wants. The first two send
 * through routed and read an event stream. The Gemini one tries streaming first and asks for the
 * whole answer if streaming turns out to be unavailable.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Builder/Agent.hpp"
#include "TarvikUI/Builder/ProviderKeys.hpp"
#include "TarvikUI/Builder/Proxy.hpp"
#include "TarvikUI/Builder/StreamReading.hpp"
#include "TarvikUI/Providers/ProviderAddress.hpp"
#include "TarvikUI/Toolbox/KieConfig.hpp"

namespace TarvikUI {
using tarvik::builder::member;
namespace {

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
    default: return openAIRoot();
    }
}

// An empty string means that no key is stored, which is what the callers test. Providers without a
// case of their own, the Kie ones among them, get the Kie key.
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
    request.timeout = std::chrono::seconds(900);
    // With an empty key the header is still written, as "Bearer " alone; the callers let that
    // happen only when the proxy is available.
    request.headers = {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}};
    request.body = tarvik::json::dump(body);
    return request;
}

} // namespace

std::string TarvikAgent::completeOpenAICompatible(const tarvik::json::Value& messages,
                                                  const TarvikAgentRequest& request, const std::string& system,
                                                  const OnText& onPartial, const OnText& onThought,
                                                  std::stop_token stop) const
{
    const std::string key = storedKey(request.provider);
    // Signed in, the backend carries the call without the person's own key.
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::noKey();
    const auto provider = request.provider;
    // Only these three providers have a root and body settings here. The key check runs first, so
    // another provider without key or proxy is reported as noKey instead.
    if (provider != TarvikAgentProvider::xai && provider != TarvikAgentProvider::kimi &&
        provider != TarvikAgentProvider::openai)
        throw TarvikAgentError::api("internal: openai path for " + std::string(tarvik::rawName(provider)));

    // Chat completions has no separate system field, so the prompt becomes the first message: two
    // messages make a list of three. Messages that are not an array add nothing.
    tarvik::json::Value list = tarvik::json::Value::array({{{"role", "system"}, {"content", system}}});
    if (messages.is_array())
        list.insert(list.end(), messages.begin(), messages.end());
    tarvik::json::Value body = tarvik::json::Value::object();
    body["model"] = request.modelID;
    body["messages"] = std::move(list);
    body["stream"] = true;
    if (provider != TarvikAgentProvider::kimi && request.effort)
        body["reasoning_effort"] = *request.effort;
    // Kimi gets a thinking switch in place of reasoning_effort. Only the effort "disabled" turns
    // it off; "high" or no effort at all gives "enabled".
    if (provider == TarvikAgentProvider::kimi)
        body["thinking"] = {{"type", request.effort == "disabled" ? "disabled" : "enabled"}};

    const std::string address = chatRoot(provider) + "/v1/chat/completions";
    const std::string name = tarvik::displayName(provider);
    const Outgoing outgoing = routed(jsonPost(address, key, body), name, request.modelID, request.effort, false);
    return consumeOpenAISSE(outgoing, name, tarvik::builder::hostOf(address), request.modelID, onPartial, onThought,
                            std::move(stop));
}

std::string TarvikAgent::completeKieResponses(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                              const std::string& system, const OnText& onPartial,
                                              std::stop_token stop) const
{
    // Both services take the same body; this flag only selects the key, the displayed name and the
    // root address.
    const bool openAI = request.provider == TarvikAgentProvider::openaiResponses;
    const std::string key = storedKey(openAI ? TarvikAgentProvider::openaiResponses
                                             : TarvikAgentProvider::kieResponses);
    const std::string name = openAI ? std::string("OpenAI") : std::string(TarvikKieConfig::displayName);
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(name);

    // The path is joined to the root as it is, so an endpointPath has to begin with its own slash.
    // It replaces the default path entirely.
    const std::string address = (openAI ? openAIRoot() : TarvikKieConfig::baseURL()) +
                                request.endpointPath.value_or("/codex/v1/responses");
    tarvik::json::Value input = tarvik::json::Value::array();
    if (messages.is_array()) {
        for (const auto& message : messages) {
            const auto* role = member(message, "role");
            // Each message is reduced to its role and one block of plain text. A missing or
            // non-text role is sent as "user".
            input.push_back(
                {{"role", role && role->is_string() ? role->get<std::string>() : std::string("user")},
                 {"content", tarvik::json::Value::array(
                                 {{{"type", "input_text"}, {"text", plainText(member(message, "content"))}}})}});
        }
    }
    tarvik::json::Value body = tarvik::json::Value::object();
    body["model"] = request.modelID;
    // The system prompt travels in its own field here, so it must not be added to input as well.
    body["instructions"] = system;
    body["input"] = std::move(input);
    body["stream"] = true;
    if (request.effort)
        body["reasoning"] = {{"effort", *request.effort}};

    const Outgoing outgoing = routed(jsonPost(address, key, body), name, request.modelID, request.effort, false);
    // The host goes to consumeSSE along with the name; an address that yields none gets the Kie
    // default.
    std::string host = tarvik::builder::hostOf(address);
    if (host.empty())
        host = TarvikKieConfig::defaultHost;
    // A streamed reply is built from its deltas; one that came without any is read whole from its
    // completion event.
    bool sawDelta = false;
    const Extract extract = [&sawDelta](const tarvik::json::Value& event) -> std::optional<std::string> {
        const auto* type = member(event, "type");
        if (type && *type == "response.output_text.delta") {
            // Set before the delta's text is checked, so even an unusable delta rules out the
            // completion event. Without the flag, "Hel" and "lo" followed by a completion holding
            // "Hello" would yield the text twice.
            sawDelta = true;
            const auto* delta = member(event, "delta");
            return delta && delta->is_string() ? std::optional(delta->get<std::string>()) : std::nullopt;
        }
        if (!sawDelta && type && *type == "response.completed")
            return responsesOutputText(event);
        return std::nullopt;
    };
    return consumeSSE(outgoing, name, host, request.modelID, onPartial, extract, std::move(stop));
}

std::string TarvikAgent::completeKieGemini(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                           const std::string& system, const OnText& onPartial,
                                           std::stop_token stop) const
{
    const std::string key = storedKey(TarvikAgentProvider::kieGemini);
    if (key.empty() && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(std::string(TarvikKieConfig::displayName));
    const std::string path = request.endpointPath.value_or("/gemini/v1/models/" + request.modelID + ":generateContent");

    tarvik::json::Value contents = tarvik::json::Value::array();
    if (messages.is_array()) {
        for (const auto& message : messages) {
            const auto* role = member(message, "role");
            // Gemini calls the assistant's side "model". Any other role, or none, becomes "user".
            contents.push_back(
                {{"role", role && *role == "assistant" ? "model" : "user"},
                 {"parts", tarvik::json::Value::array({{{"text", plainText(member(message, "content"))}}})}});
        }
    }
    tarvik::json::Value body = tarvik::json::Value::object();
    body["systemInstruction"] = {{"parts", tarvik::json::Value::array({{{"text", system}}})}};
    body["contents"] = std::move(contents);
    body["generationConfig"] = {{"maxOutputTokens", 65536}};

    std::string streaming = path;
    // Derives the streaming path: "/gemini/v1/models/m:generateContent" becomes
    // "/gemini/v1/models/m:streamGenerateContent". A path that already streams is left alone, and
    // path itself stays unchanged for the second attempt.
    if (streaming.find(":streamGenerateContent") == std::string::npos) {
        constexpr std::string_view whole = ":generateContent";
        constexpr std::string_view streamed = ":streamGenerateContent";
        for (auto at = streaming.find(whole); at != std::string::npos; at = streaming.find(whole, at + streamed.size()))
            streaming.replace(at, whole.size(), streamed);
    }
    try {
        // The stop token is copied here, not moved, because the fallback below still needs it.
        return streamKieGemini(streaming, key, body, request.modelID, onPartial, stop);
    } catch (const TarvikAgentError& error) {
        // Only an error saying that streaming is unavailable leads to the second request. Others
        // are rethrown unchanged, so a refused key, say, is not tried twice unless this test
        // accepts it.
        if (!geminiStreamUnavailable(error))
            throw;
    }
    // Sends the same body to the path as it was before the rewrite.
    return completeKieGeminiWhole(path, key, body, request.modelID, onPartial, std::move(stop));
}

} // namespace TarvikUI
