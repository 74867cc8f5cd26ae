/*
 * Makes one streamed call to Anthropic's Messages API and gathers its events into a single reply
 * text. completeOnce builds the request, routed decides whether the proxy or the direct route
 * carries it, and readStream then hands each line to onLine, which adds to the reply, the thought,
 * the stop reason and the token count kept in local variables. Those are judged only after the
 * stream has ended. Failures leave as TarvikAgentError, whether they come from an error response,
 * from an event inside the stream or from the way the answer stopped.
 */
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/RequestWriter.hpp"
#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/StreamEvent.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikKit/Usage/TokenMeter.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Overloaded.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/ProviderAddress.hpp"

#include <charconv>
#include <variant>
#include <vector>

namespace {

// Shared by the unauthorised error, the routing and the stream reader, so that they name the
// provider alike.
constexpr std::string_view anthropicName = "Anthropic";

// "retry-after" as a whole number of seconds, with an optional sign; nothing for anything else.
std::optional<int> retryAfterSeconds(const std::optional<std::string>& header)
{
    if (!header)
        return std::nullopt;
    std::string_view text = *header;
    // from_chars reads a minus sign but not a plus, so a plus is taken off first.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The number must fill the whole text: "30" gives 30, while "12.5", a date or a value too
    // large for an int gives nothing. A lone "+" has become empty by now and gives nothing too.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return seconds;
}

std::optional<std::string> errorMessage(const std::string& body)
{
    // Each level is checked for its type before it is searched, so a body that is not JSON, or has
    // another shape, ends in nothing rather than in an exception. {"error": {"message": "Too
    // long"}} gives "Too long".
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
    // Every branch throws, which [[noreturn]] depends on and which is why no case needs a break; a
    // new case must throw as well.
    switch (head.status) {
    case 401: throw TarvikAgentError::unauthorised(std::string(anthropicName));
    case 403: {
        // A message of blanks alone counts as none, so the error does not end in an empty bracket.
        // With text, the error reads as the region wording followed by the model and the message
        // in brackets.
        const std::string trimmed = message ? tarvik::text::trimmingWhitespaceAndNewlines(*message) : std::string();
        if (!trimmed.empty())
            throw TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden.region") + " (" + std::string(model) +
                                        ": " + trimmed + ")");
        throw TarvikAgentError::api(TarvikL10n::s("agent.error.forbidden", {std::string(model)}));
    }
    case 429: throw TarvikAgentError::rateLimited(retryAfterSeconds(head.header("retry-after")));
    case 529: throw TarvikAgentError::overloaded();
    default:
        if (message)
            throw TarvikAgentError::api(tarvik::builder::httpFailure(head.status, model, *message));
        throw TarvikAgentError::api(TarvikL10n::s("agent.error.unknown"));
    }
}

} // namespace

TarvikAppBuilderAgent::Outgoing TarvikAppBuilderAgent::routed(tarvik::http::Request direct, std::string_view provider,
                                                              std::string_view model,
                                                              const std::optional<std::string>& effort,
                                                              bool stream) const
{
    // The proxy is asked first, and a wrapped request returns at once, marked true. Only a request
    // that stays direct passes through keepKeyOnSafeRoute, which has to happen before it is moved
    // into the result.
    if (auto wrapped = TarvikProxy::wrap(direct, model, effort, stream))
        return {std::move(*wrapped), true};
    tarvik::builder::keepKeyOnSafeRoute(direct, provider);
    return {std::move(direct), false};
}

std::string TarvikAppBuilderAgent::completeOnce(const tarvik::json::Value& messages, const TarvikAgentRequest& request,
                                                const std::string& system, const OnText& onPartial,
                                                const OnText& onThought, std::stop_token stop) const
{
    // With the proxy available a failed key lookup is tolerated and key stays empty. Without it
    // the lookup's error leaves the function before any request is made.
    std::string key;
    if (TarvikProxy::isAvailable()) {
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
    direct.headers = tarvik::wire::anthropicHeaders(key);

    tarvik::wire::BodyOptions options{.textTurnsPlain = true, .effortVerbatim = true, .systemCached = true};
    // Extended thinking passes its token budget and adaptive thinking passes an empty one. With
    // none, options.thinking is left unset, which is different from set without a budget.
    std::visit(tarvik::Overloaded{
                   [&](const TarvikAgentThinking::Extended& extended) {
                       options.thinking = tarvik::wire::BodyOptions::Thinking{extended.budgetTokens};
                   },
                   [&](const TarvikAgentThinking::Adaptive&) {
                       options.thinking = tarvik::wire::BodyOptions::Thinking{std::nullopt};
                   },
                   [](const TarvikAgentThinking::None&) {},
               },
               request.thinking.value);
    tarvik::json::Value body = tarvik::wire::requestBody(TarvikWireShape::anthropicMessages,
                                                         modelTurn(messages, request, system, 64000), options);
    // The answer is consumed line by line through onLine, so the body has to ask for a stream. It
    // is set before the dump, as later changes to body would not reach the request.
    body["stream"] = true;
    direct.body = tarvik::json::dump(body);

    const Outgoing outgoing = routed(std::move(direct), anthropicName, request.modelID, request.effort, false);
    const std::string host = tarvik::builder::hostOf(root);

    std::string reply;
    std::string thought;
    std::optional<TarvikStopReason> stopReason;
    TarvikTokenMeter meter;
    const TarvikStreamDecoder& decoder = tarvik::wire::decoderOf(TarvikWireShape::anthropicMessages);
    std::vector<TarvikStreamEvent> events;
    const auto onLine = [&](std::string_view line) {
        if (!tarvik::builder::decodeLine(line, decoder, events))
            return false;
        for (const TarvikStreamEvent& event : events) {
            using E = TarvikStreamEvent;
            std::visit(tarvik::Overloaded{
                           [&](const E::Text& text) {
                               // The callbacks get the whole text so far, not the new piece: "Hab"
                               // and "it" arrive as "Hab" and then "Habit". The build loop relies
                               // on this when it overwrites its partial text on each call.
                               tarvik::builder::appendBounded(reply, text.text);
                               if (onPartial)
                                   onPartial(reply);
                           },
                           [&](const E::Thinking& text) {
                               tarvik::builder::appendBounded(thought, text.text);
                               if (onThought)
                                   onThought(thought);
                           },
                           [&](const E::Finished& finished) { stopReason = finished.reason; },
                           [&](const E::Usage& usage) { meter.count(usage.input, usage.cachedInput, usage.output); },
                           [](const E::Failed& failed) {
                               throw TarvikAgentError::api(failed.message.empty() ? TarvikL10n::s("agent.error.unknown")
                                                                                  : failed.message);
                           },
                           [](const auto&) {},
                       },
                       event.value);
        }
        return true;
    };
    tarvik::builder::readStream(
        *session, outgoing, anthropicName, host,
        [&](const tarvik::http::Response& head, const std::string& errorBody) {
            throwAnthropicFailure(head, errorBody, request.modelID);
        },
        onLine, std::move(stop));

    // Stored before the checks below can throw, so a refused or truncated answer still leaves its
    // token count.
    setLastTokens(meter.tokens());
    if (stopReason == TarvikStopReason::refused)
        throw TarvikAgentError::refused();
    // Tested before the empty reply, so an answer that hit the limit without any text is still
    // reported as truncated. The build loop answers that error on its first turn with a request
    // for a smaller app.
    if (stopReason == TarvikStopReason::lengthCapped)
        throw TarvikAgentError::truncated();
    if (reply.empty())
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"));
    return reply;
}
