/*
 * Connects the builder agent to a model: it finds out whether the person has a way in, settles
 * which model to ask and picks the route that carries the call. A call enters at complete, which
 * fills in a default request if the caller chose none and refuses a provider that can't be
 * reached, then passes to route, which hands it to the completion method for that provider. The
 * static readers turn message JSON into plain text or a model turn, and sort errors by kind and
 * text. Keys and the preferred model are read from the keychain at each use, so agents hold no
 * copy; the last token count is shared by the whole process behind a mutex.
 */
#include "TarvikServices/Builder/Agent.hpp"

#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

#include <mutex>

namespace {

// An entry that exists but is empty counts the same as no entry.
bool holdsText(std::string_view account)
{
    const auto stored = TarvikKeychain::get(account);
    return stored && !stored->empty();
}

// Guards lastCount, which every agent in the process shares, so builds on different threads can
// set and read it.
std::mutex tokensMutex;
TarvikTokenCount lastCount;

void sleepOnTheSteadyClock(std::chrono::duration<double> duration, std::stop_token stop)
{
    tarvik::sleepFor(duration, std::move(stop));
}

} // namespace

// The key is stored without a connection check, so this constructor doesn't throw noKey even for
// an empty key.
TarvikAppBuilderAgent::TarvikAppBuilderAgent(const std::string& key, std::shared_ptr<tarvik::http::Client> session)
    : session(std::move(session)), wait(sleepOnTheSteadyClock)
{
    TarvikKeychain::set(key, keychainAccount);
}

TarvikAppBuilderAgent::TarvikAppBuilderAgent(std::shared_ptr<tarvik::http::Client> session)
    : session(std::move(session)), wait(sleepOnTheSteadyClock)
{
    // The check holds only for the moment of construction. Someone who signs out later is caught
    // by complete, which looks again on each call.
    if (!isConnected())
        throw TarvikAgentError::noKey();
}

// The private KeptKeys tag tells this constructor apart from the public one that takes the same
// session, and it skips the connection check that would throw.
TarvikAppBuilderAgent::TarvikAppBuilderAgent(KeptKeys, std::shared_ptr<tarvik::http::Client> session)
    : session(std::move(session)), wait(sleepOnTheSteadyClock)
{}

TarvikAppBuilderAgent TarvikAppBuilderAgent::withKeptKeys(std::shared_ptr<tarvik::http::Client> session)
{
    return TarvikAppBuilderAgent(KeptKeys{}, std::move(session));
}

bool TarvikAppBuilderAgent::isAnthropicConfigured()
{
    return holdsText(keychainAccount);
}

bool TarvikAppBuilderAgent::isConnected()
{
    // Both values are needed. An access token without the anon key falls through to the stored
    // provider keys.
    if (TarvikSupabaseConfig::anonKey() && TarvikProxy::accessToken())
        return true;
    for (const std::string_view account : {keychainAccount, std::string_view("agent.xai"),
                                           std::string_view("agent.kimi"), std::string_view("agent.openai")}) {
        if (holdsText(account))
            return true;
    }
    return false;
}

std::string TarvikAppBuilderAgent::preferredModel()
{
    const auto stored = TarvikKeychain::get(modelAccount);
    return stored && !stored->empty() ? *stored : std::string(defaultModel);
}

TarvikTokenCount TarvikAppBuilderAgent::lastTokens()
{
    // The returned copy is made before the lock is released, so a caller never sees a half-written
    // count.
    const std::lock_guard lock(tokensMutex);
    return lastCount;
}

void TarvikAppBuilderAgent::setLastTokens(TarvikTokenCount tokens)
{
    const std::lock_guard lock(tokensMutex);
    lastCount = tokens;
}

std::string TarvikAppBuilderAgent::anthropicAPIKey(bool /* allowRefresh */)
{
    const auto stored = TarvikKeychain::get(keychainAccount);
    // Trimming comes before the empty check, so a stored value of only spaces or line breaks ends
    // as noKey instead of going out as a key.
    const std::string key = stored ? tarvik::text::trimmingWhitespaceAndNewlines(*stored) : std::string();
    if (key.empty())
        throw TarvikAgentError::noKey();
    return key;
}

std::string TarvikAppBuilderAgent::reason(const tarvik::http::Error& error, std::string_view provider,
                                          std::string_view host)
{
    using Kind = tarvik::http::Error::Kind;
    // Only the host lookup failure names the host. Kinds without a sentence of their own fall to
    // the default, which adds the error's own text so the cause isn't lost.
    switch (error.kind) {
    case Kind::networkUnreachable: return TarvikL10n::s("agent.error.offline");
    case Kind::hostNotFound: return TarvikL10n::s("agent.error.dns.host", {std::string(host)});
    case Kind::timedOut: return TarvikL10n::s("agent.error.timeout.provider", {std::string(provider)});
    default: return TarvikL10n::s("agent.error.network.provider", {std::string(provider), std::string(error.what())});
    }
}

TarvikAgentRequest TarvikAppBuilderAgent::defaultRequest(TarvikMode mode)
{
    // The values are matched to the fields by position, so their order must follow
    // TarvikAgentRequest. Plan mode asks for medium effort, every other mode for high.
    return {"Auto",
            TarvikAgentProvider::anthropic,
            preferredModel(),
            mode == TarvikMode::plan ? "medium" : "high",
            TarvikAgentThinking::adaptive(),
            std::nullopt};
}

std::string TarvikAppBuilderAgent::complete(const tarvik::json::Value& messages, TarvikMode mode,
                                            const std::optional<TarvikAgentRequest>& selection,
                                            const std::string& system, const OnText& onPartial, const OnText& onThought,
                                            std::stop_token stop) const
{
    // A given selection is used as it stands; mode matters only when the default request is built.
    const TarvikAgentRequest request = selection ? *selection : defaultRequest(mode);
    // Signed in, the backend carries the call without the person's own key.
    if (!tarvik::isConfigured(request.provider) && !TarvikProxy::isAvailable())
        throw TarvikAgentError::missingProviderKey(tarvik::displayName(request.provider));
    return route(messages, request, system, onPartial, onThought, std::move(stop));
}

std::string TarvikAppBuilderAgent::route(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                         const std::string& system, const OnText& onPartial, const OnText& onThought,
                                         std::stop_token stop) const
{
    // The two Kie routes take no onThought, so a caller listening for reasoning hears nothing from
    // them.
    switch (request.provider) {
    case TarvikAgentProvider::anthropic:
        return completeOnce(messages, request, system, onPartial, onThought, std::move(stop));
    case TarvikAgentProvider::xai:
    case TarvikAgentProvider::kimi:
    case TarvikAgentProvider::openai:
        return completeOpenAICompatible(messages, request, system, onPartial, onThought, std::move(stop));
    case TarvikAgentProvider::kieResponses:
    case TarvikAgentProvider::openaiResponses:
        return completeKieResponses(messages, request, system, onPartial, std::move(stop));
    case TarvikAgentProvider::kieGemini:
        return completeKieGemini(messages, request, system, onPartial, std::move(stop));
    }
    // Reached only when the provider value matches no case above; throwing keeps the function from
    // ending without a result.
    throw TarvikAgentError::api("internal: no route for " + std::string(tarvik::rawName(request.provider)));
}

// ---- Shared readers ----

bool TarvikAppBuilderAgent::isTransient(const TarvikAgentError& error)
{
    // Network and overload errors count as passing whatever they say. An api error is judged by
    // its text, so rewording those messages changes what is seen as transient.
    switch (error.kind()) {
    case TarvikAgentError::Kind::network:
    case TarvikAgentError::Kind::overloaded: return true;
    case TarvikAgentError::Kind::api: {
        const std::string text = tarvik::text::lowercased(error.text());
        // The markers are lowercase because the text was lowered first: "HTTP 503" becomes "http
        // 503" and matches, while "HTTP 429" matches nothing and gives false.
        for (const char* marker : {"server exception", "http 500", "http 502", "http 503", "http 504"}) {
            if (text.find(marker) != std::string::npos)
                return true;
        }
        // The trailing space joins the name to the status, so the number counts only directly
        // after the service's name.
        const std::string service = tarvik::text::lowercased(TarvikKieConfig::displayName) + " ";
        for (const char* status : {"500", "502", "503"}) {
            if (text.find(service + status) != std::string::npos)
                return true;
        }
        return false;
    }
    default: return false;
    }
}

// Takes both shapes of message content, a bare string or an array of blocks. Null or any other
// shape gives an empty string, so callers can pass a missing member straight in.
std::string TarvikAppBuilderAgent::plainText(const tarvik::json::Value* content)
{
    if (!content)
        return {};
    if (content->is_string())
        return content->get<std::string>();
    if (!content->is_array())
        return {};
    std::string joined;
    bool first = true;
    for (const auto& block : *content) {
        if (!block.is_object())
            continue;
        // A block is chosen by its "text" string, not by its type, so image blocks without one
        // drop out.
        const auto text = block.find("text");
        if (text == block.end() || !text->is_string())
            continue;
        // The flag, not the emptiness of joined, decides on the line break: blocks "" and "b" give
        // "\nb", keeping the empty block's place.
        if (!first)
            joined += "\n";
        joined += text->get<std::string>();
        first = false;
    }
    return joined;
}

TarvikModelRequest TarvikAppBuilderAgent::modelTurn(const tarvik::json::Value& messages,
                                                    const TarvikAgentRequest& request, const std::string& system,
                                                    std::optional<std::int64_t> maxOutputTokens)
{
    TarvikModelRequest turn{{std::string(tarvik::rawName(request.provider)), request.modelID, request.effort},
                            {{system, TarvikTrust::system, "tarvik"}},
                            {},
                            {},
                            maxOutputTokens};
    // Anything but an array yields a turn with the system text and no messages.
    if (!messages.is_array())
        return turn;
    for (const auto& message : messages) {
        const auto* role = tarvik::builder::member(message, "role");
        const auto* content = tarvik::builder::member(message, "content");
        // Only "assistant" maps to the assistant; a missing or unknown role is taken as the user.
        TarvikModelMessage turnMessage{
            role && *role == "assistant" ? TarvikRole::assistant : TarvikRole::user, plainText(content), {}, {}};
        if (content && content->is_array())
            for (const auto& block : *content) {
                const auto* type = tarvik::builder::member(block, "type");
                const auto* source = tarvik::builder::member(block, "source");
                // plainText has already gathered the words, so this loop keeps only image blocks
                // that carry a source.
                if (!type || *type != "image" || !source)
                    continue;
                const auto* mediaType = tarvik::builder::member(*source, "media_type");
                const auto* data = tarvik::builder::member(*source, "data");
                // A missing or non-string field becomes an empty string and the image is still
                // added, so the image count matches the blocks accepted above.
                turnMessage.images.push_back({mediaType && mediaType->is_string() ? mediaType->get<std::string>() : "",
                                              data && data->is_string() ? data->get<std::string>() : ""});
            }
        turn.messages.push_back(std::move(turnMessage));
    }
    return turn;
}

// Tells a stream that can't be had from one that failed in passing: "HTTP 404" gives true here,
// while "HTTP 503" gives false and is left to isTransient.
bool TarvikAppBuilderAgent::geminiStreamUnavailable(const TarvikAgentError& error)
{
    if (error.kind() == TarvikAgentError::Kind::unreadable)
        return true;
    if (error.kind() != TarvikAgentError::Kind::api)
        return false;
    const std::string text = tarvik::text::lowercased(error.text());
    for (const char* marker : {"http 404", "http 405", "http 501"}) {
        if (text.find(marker) != std::string::npos)
            return true;
    }
    return false;
}
