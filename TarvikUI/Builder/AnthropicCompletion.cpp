/*
 * Runs one streamed request against Anthropic's messages endpoint and returns the finished reply.
 * completeOnce builds the headers and body, routed picks the proxy or the direct way, and each
 * stream line then goes through onLine, which grows the reply and the thought and reports both to
 * the callbacks. HTTP failures become a TarvikAgentError in throwAnthropicFailure. The stop reason
 * is judged only after the stream has ended, so the person may already have seen partial text when
 * an error is thrown.
 */
#include "TarvikKit/Model/AnthropicDelta.hpp"
#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Builder/Agent.hpp"
#include "TarvikUI/Builder/Proxy.hpp"
#include "TarvikUI/Builder/StreamReading.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/Providers/ProviderAddress.hpp"

#include <charconv>

namespace TarvikUI {
using tarvik::builder::member;
namespace {

constexpr std::string_view anthropicName = "Anthropic";

// "retry-after" as a whole number of seconds, with an optional sign; nothing for anything else.
std::optional<int> retryAfterSeconds(const std::optional<std::string>& header)
{
    if (!header)
        return std::nullopt;
    std::string_view text = *header;
    // std::from_chars accepts a minus but no plus, so the plus is removed first: "+30" gives 30.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be consumed: "120s" stops at the "s" and gives nothing, and so does a
    // header holding an HTTP date or a number too large for int.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return seconds;
}

// Reads error.message from a JSON body. A body of another shape gives nothing instead of throwing,
// so the caller can fall back to a general sentence.
std::optional<std::string> errorMessage(const std::string& body)
{
    const auto parsed = tarvik::json::parseOrNothing(body);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const auto error = parsed->find("error");
    if (error == parsed->end() || !error->is_object())
        return std::nullopt;
    const auto message = error->find("message");
    if (message == error->end() || !message->is_string())
        return std::nullopt;
    return message->get<std::string>();
}

[[noreturn]] void throwAnthropicFailure(const tarvik::http::Response& head, const std::string& body,
                                        std::string_view model)
{
    const auto message = errorMessage(body);
    switch (head.status) {
    case 401: throw TarvikAgentError::unauthorised(std::string(anthropicName));
    case 403: {
        // A message of only whitespace counts as none. With model "m" and message " Not here ",
        // the text ends in "(m: Not here)"; without a message the plain forbidden sentence is
        // used.
        const std::string trimmed = message ? tarvik::text::trimmingWhitespaceAndNewlines(*message) : std::string();
        if (!trimmed.empty())
            throw TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden.region") + " (" + std::string(model) +
                                        ": " + trimmed + ")");
        throw TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden", {std::string(model)}));
    }
    case 429: throw TarvikAgentError::rateLimited(retryAfterSeconds(head.header("retry-after")));
    // 529 is not a standard HTTP status; Anthropic answers it when overloaded.
    case 529: throw TarvikAgentError::overloaded();
    default:
        if (message)
            throw TarvikAgentError::api(tarvik::builder::httpFailure(head.status, model, *message));
        throw TarvikAgentError::api(TarvikL10n::s("agent.error.unknown"));
    }
}

} // namespace

TarvikAgent::Outgoing TarvikAgent::routed(tarvik::http::Request direct, std::string_view provider,
                                          std::string_view model, const std::optional<std::string>& effort,
                                          bool stream) const
{
    // An empty result from wrap means the call goes out directly. The flag stored beside the
    // request tells the reader of the answer which way was taken.
    if (auto wrapped = TarvikProxy::wrap(direct, model, effort, stream))
        return {std::move(*wrapped), true};
    // Changes the request in place, so it has to run before the request is moved into the result.
    tarvik::builder::keepKeyOnSafeRoute(direct, provider);
    return {std::move(direct), false};
}

std::string TarvikAgent::completeOnce(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                      const std::string& system, const OnText& onPartial, const OnText& onThought,
                                      std::stop_token stop) const
{
    std::string key;
    if (TarvikProxy::isAvailable()) {
        // With the proxy available a missing key is no failure, and key simply stays empty.
        // Without the proxy the same exception leaves this method before anything is sent.
        try {
            key = anthropicAPIKey();
        } catch (const TarvikAgentError&) {}
    } else {
        key = anthropicAPIKey();
    }

    const std::string root = tarvik::builder::providerRoot("TARVIK_ANTHROPIC_API", "https://api.anthropic.com");
    tarvik::http::Request direct;
    direct.method = "POST";
    direct.url = root + "/v1/messages";
    direct.timeout = std::chrono::seconds(300);
    direct.headers = {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};

    tarvik::json::Value body = tarvik::json::Value::object();
    body["model"] = request.modelID;
    body["max_tokens"] = 64000;
    body["stream"] = true;
    // The system prompt is sent as a list of blocks, not as a plain string, because cache_control
    // can only be attached to a block.
    body["system"] = tarvik::json::Value::array(
        {{{"type", "text"}, {"text", system}, {"cache_control", {{"type", "ephemeral"}}}}});
    body["messages"] = messages;
    std::visit(tarvik::Overloaded{
                   [&](const TarvikAgentThinking::Extended& extended) {
                       // Anthropic takes the thinking budget out of max_tokens, so budgetTokens
                       // has to stay below the 64000 set above.
                       body["thinking"] = {
                           {"type", "enabled"}, {"budget_tokens", extended.budgetTokens}, {"display", "summarized"}};
                   },
                   [&](const TarvikAgentThinking::Adaptive&) {
                       body["thinking"] = {{"type", "adaptive"}, {"display", "summarized"}};
                   },
                   [](const TarvikAgentThinking::None&) {},
               },
               request.thinking.value);
    if (request.effort)
        body["output_config"] = {{"effort", *request.effort}};
    // The body becomes text here; a field set on it after this line would not be sent.
    direct.body = tarvik::json::dump(body);

    const Outgoing outgoing = routed(std::move(direct), anthropicName, request.modelID, request.effort, false);
    const std::string host = tarvik::builder::hostOf(root);

    std::string reply;
    std::string thought;
    std::optional<std::string> stopReason;
    TarvikTokenMeter meter;
    // Returns true to go on to the next line and false to end the reading. It writes to the locals
    // above by reference, and they are evaluated once readStream returns.
    const auto onLine = [&](std::string_view line) {
        const auto payload = tarvik::builder::dataPayload(line);
        if (!payload)
            return true;
        if (*payload == "[DONE]")
            return false;
        // Text and thought pieces, nearly every event of a reply, are read without a JSON tree.
        switch (const auto quick = TarvikAnthropicDelta::read(*payload); quick.kind) {
        case TarvikAnthropicDelta::Kind::reply:
            // The callbacks get all the text so far, not the new piece: after "Hel" and "lo" they
            // have seen "Hel" and then "Hello".
            tarvik::builder::appendBounded(reply, quick.text);
            if (onPartial)
                onPartial(reply);
            return true;
        case TarvikAnthropicDelta::Kind::thought:
            tarvik::builder::appendBounded(thought, quick.text);
            if (onThought)
                onThought(thought);
            return true;
        case TarvikAnthropicDelta::Kind::nothing: return true;
        // Leaves the switch, not the lambda: the event is then parsed as JSON below, where text
        // and thought deltas are handled once more for this case.
        case TarvikAnthropicDelta::Kind::unread: break;
        }
        // An event that does not parse is skipped, and the stream goes on.
        const auto event = tarvik::json::parseOrNothing(*payload);
        if (!event || !event->is_object())
            return true;
        // Comes before the type check, so the meter sees every event parsed to an object,
        // including types ignored below.
        meter.read(*event);
        const auto* type = member(*event, "type");
        if (!type || !type->is_string())
            return true;
        if (*type == "content_block_delta") {
            const auto* delta = member(*event, "delta");
            if (!delta || !delta->is_object())
                return true;
            const auto* kind = member(*delta, "type");
            if (kind && *kind == "text_delta") {
                if (const auto* text = member(*delta, "text"); text && text->is_string()) {
                    tarvik::builder::appendBounded(reply, text->get_ref<const std::string&>());
                    if (onPartial)
                        onPartial(reply);
                }
            } else if (kind && *kind == "thinking_delta") {
                if (const auto* text = member(*delta, "thinking"); text && text->is_string()) {
                    tarvik::builder::appendBounded(thought, text->get_ref<const std::string&>());
                    if (onThought)
                        onThought(thought);
                }
            }
        } else if (*type == "message_delta") {
            if (const auto* delta = member(*event, "delta"); delta && delta->is_object()) {
                const auto* reason = member(*delta, "stop_reason");
                // The last message_delta decides: one whose delta has no stop_reason clears a
                // reason set earlier.
                stopReason = reason && reason->is_string() ? std::optional(reason->get<std::string>()) : std::nullopt;
            }
        } else if (*type == "error") {
            // An error can still arrive as an event after a successful status, when
            // throwAnthropicFailure no longer applies.
            const auto* error = member(*event, "error");
            const auto* message = error && error->is_object() ? member(*error, "message") : nullptr;
            throw TarvikAgentError::api(message && message->is_string() ? message->get<std::string>()
                                                                        : TarvikL10n::s("agent.error.unknown"));
        }
        return true;
    };
    tarvik::builder::readStream(
        *session, outgoing, anthropicName, host,
        [&](const tarvik::http::Response& head, const std::string& errorBody) {
            throwAnthropicFailure(head, errorBody, request.modelID);
        },
        onLine, std::move(stop));

    // Stored before the checks below, so a refused or truncated turn still reports its tokens.
    setLastTokens(meter.tokens());
    if (stopReason == "refusal")
        throw TarvikAgentError::refused();
    // A cut-off reply is not returned, even though onPartial may have shown it.
    if (stopReason == "max_tokens")
        throw TarvikAgentError::truncated();
    // Reached, for example, when the model sent thoughts but no text.
    if (reply.empty())
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"));
    return reply;
}

} // namespace TarvikUI
