/*
 * Fetches a model's reply over chat completions or Gemini and returns its full text, or throws the
 * builder's error for what went wrong. The streamed calls go through readStream, which feeds lines
 * to a decoder; text pieces gather in a bounded reply, and onPartial sees that reply grow.
 * streamKieGemini is built on consumeSSE and learns the stop reason through its extract callback,
 * while completeKieGeminiWhole drives the session itself and decodes one whole body. An empty
 * reply is an error on these roads, and consumeOpenAISSE and streamKieGemini also reject one cut
 * off at the length limit.
 */
#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/StreamEvent.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Builder/StreamReading.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Providers/ProviderAddress.hpp"
#include "TarvikServices/Toolbox/KieClient.hpp"
#include "TarvikServices/Toolbox/KieConfig.hpp"

#include <variant>
#include <vector>

using tarvik::builder::member;
namespace {

// The generation service's Gemini call to `address`, streamed as events or answered whole.
tarvik::http::Request geminiRequest(const std::string& address, const std::string& path, const std::string& key,
                                    const tarvik::json::Value& body, bool streamed)
{
    if (!tarvik::Url::parse(address))
        throw TarvikAgentError::api("internal: gemini path " + path);
    tarvik::http::Request direct;
    direct.method = "POST";
    direct.url = address;
    direct.timeout = std::chrono::seconds(900);
    direct.headers = {{"Authorization", "Bearer " + key}, {"content-type", "application/json"}};
    if (streamed)
        direct.headers.push_back({"accept", "text/event-stream"});
    direct.body = tarvik::json::dump(body);
    return direct;
}

// The body as text, or nothing when it is not UTF-8.
std::string utf8OrEmpty(const std::string& body)
{
    return tarvik::text::isValidUtf8(body) ? body : std::string();
}

// The decoded JSON object of a "data: " line; nothing for any other line or payload. Sets `done`
// at "[DONE]".
std::optional<tarvik::json::Value> eventOf(std::string_view line, bool& done)
{
    const auto payload = tarvik::builder::dataPayload(line);
    if (!payload)
        return std::nullopt;
    if (*payload == "[DONE]") {
        done = true;
        return std::nullopt;
    }
    // Malformed JSON and values that are not objects are skipped like a line without a payload, so
    // one bad event does not end the stream.
    auto event = tarvik::json::parseOrNothing(*payload);
    if (!event || !event->is_object())
        return std::nullopt;
    return event;
}

std::string geminiAddress(const std::string& path)
{
    // The path's own query is dropped, so a caller can add another: "/a?alt=x" becomes the base
    // URL plus "/a". Without a question mark find gives npos and the whole path is kept.
    return TarvikKieConfig::baseURL() + path.substr(0, path.find('?'));
}

// Thrown from onHead to leave the transfer when the status is not 2xx, since the body would go
// unused.
struct StopWhole {};

} // namespace

// What counts as reply text is left to extract, which gets each decoded event, including those
// without text, and may note things on the side. Other than a 401, an error status becomes an api
// error with the body as detail.
std::string TarvikAppBuilderAgent::consumeSSE(const Outgoing& outgoing, TarvikWireShape shape,
                                              std::string_view provider, std::string_view host, std::string_view model,
                                              const OnText& onPartial, const Extract& extract,
                                              std::stop_token stop) const
{
    std::string reply;
    bool sawEvent = false;
    const TarvikStreamDecoder& decoder = tarvik::wire::decoderOf(shape);
    std::vector<TarvikStreamEvent> events;
    tarvik::builder::readStream(
        *session, outgoing, provider, host,
        [&](const tarvik::http::Response& head, const std::string& body) {
            if (head.status == 401)
                throw TarvikAgentError::unauthorised(std::string(provider));
            throw TarvikAgentError::api(tarvik::builder::httpFailure(head.status, model, utf8OrEmpty(body)));
        },
        [&](std::string_view line) {
            bool done = false;
            const auto event = eventOf(line, done);
            if (done)
                return false;
            if (!event)
                return true;
            // The generation service wraps a refusal of its own around the provider's stream.
            TarvikKieClient::throwIfRejected(*event);
            events.clear();
            // eventOf returned an event, so the line has a payload and the dereference holds. The
            // decoder takes the raw text, not the parsed value.
            decoder.events(*tarvik::builder::dataPayload(line), events);
            for (const TarvikStreamEvent& decoded : events)
                if (const std::string piece = extract(decoded); !piece.empty()) {
                    // onPartial gets the whole reply so far, not the piece: after "He" and "llo"
                    // it has seen "He", then "Hello".
                    tarvik::builder::appendBounded(reply, piece);
                    if (onPartial)
                        onPartial(reply);
                }
            sawEvent = true;
            return true;
        },
        std::move(stop));
    if (!reply.empty())
        return reply;
    // With no text, the message depends on sawEvent: events without text mean an empty answer, no
    // event at all means that the body was not the expected JSON.
    throw TarvikAgentError::unreadable(TarvikL10n::s(sawEvent ? "agent.error.empty" : "agent.error.notjson"));
}

// Thought and reply gather apart, each under its own bound; the thought leaves only through
// onThought, and the return value is the reply alone.
std::string TarvikAppBuilderAgent::consumeOpenAISSE(const Outgoing& outgoing, std::string_view provider,
                                                    std::string_view host, std::string_view model,
                                                    const OnText& onPartial, const OnText& onThought,
                                                    std::stop_token stop) const
{
    std::string reply;
    std::string thought;
    std::optional<TarvikStopReason> finishReason;
    const TarvikStreamDecoder& decoder = tarvik::wire::decoderOf(TarvikWireShape::chatCompletions);
    std::vector<TarvikStreamEvent> events;
    tarvik::builder::readStream(
        *session, outgoing, provider, host,
        [&](const tarvik::http::Response& head, const std::string& body) {
            if (head.status == 401)
                throw TarvikAgentError::unauthorised(std::string(provider));
            if (head.status == 429)
                throw TarvikAgentError::rateLimited(std::nullopt);
            std::string detail = utf8OrEmpty(body);
            // A JSON error body with a string at error.message is reduced to it:
            // {"error":{"message":"no quota"}} with status 400 and model m gives "HTTP 400 (m): no
            // quota". Another body is quoted whole if it is UTF-8.
            if (const auto parsed = tarvik::json::parseOrNothing(body)) {
                const auto* error = member(*parsed, "error");
                if (const auto* message = error ? member(*error, "message") : nullptr; message && message->is_string())
                    detail = message->get<std::string>();
            }
            throw TarvikAgentError::api(tarvik::builder::httpFailure(head.status, model, detail));
        },
        [&](std::string_view line) {
            if (!tarvik::builder::decodeLine(line, decoder, events))
                return false;
            // An error the stream carries, and the token counts, are not read on this road.
            for (const TarvikStreamEvent& event : events) {
                using E = TarvikStreamEvent;
                if (const auto* text = std::get_if<E::Text>(&event.value)) {
                    tarvik::builder::appendBounded(reply, text->text);
                    if (onPartial)
                        onPartial(reply);
                } else if (const auto* reasoning = std::get_if<E::Thinking>(&event.value)) {
                    tarvik::builder::appendBounded(thought, reasoning->text);
                    if (onThought)
                        onThought(thought);
                } else if (const auto* finished = std::get_if<E::Finished>(&event.value)) {
                    finishReason = finished->reason;
                }
            }
            return true;
        },
        std::move(stop));
    // Emptiness is tested first, so a capped answer that held only thinking is reported as empty,
    // not as truncated.
    if (reply.empty())
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"));
    if (finishReason == TarvikStopReason::lengthCapped)
        throw TarvikAgentError::truncated();
    return reply;
}

std::string TarvikAppBuilderAgent::streamKieGemini(const std::string& path, const std::string& key,
                                                   const tarvik::json::Value& body, std::string_view model,
                                                   const OnText& onPartial, std::stop_token stop) const
{
    const std::string address = geminiAddress(path) + "?alt=sse";
    const std::string name(TarvikKieConfig::displayName);
    const Outgoing outgoing = routed(geminiRequest(address, path, key, body, true), name, model, std::nullopt, true);
    // The host in error messages is the service's own, taken from the direct address even when the
    // call goes through the backend.
    std::string host = tarvik::builder::hostOf(address);
    if (host.empty())
        host = TarvikKieConfig::defaultHost;

    // Gemini's thinking never reaches the person on this road.
    std::optional<TarvikStopReason> finishReason;
    // Runs for its side effect too: a finish event gives no text, but its reason is kept for the
    // check after consumeSSE. The capture is by reference, so finishReason must outlive that call.
    const Extract extract = [&finishReason](const TarvikStreamEvent& event) -> std::string {
        if (const auto* finished = std::get_if<TarvikStreamEvent::Finished>(&event.value))
            finishReason = finished->reason;
        const auto* text = std::get_if<TarvikStreamEvent::Text>(&event.value);
        return text ? text->text : std::string();
    };
    std::string reply = consumeSSE(outgoing, TarvikWireShape::geminiContents, name, host, model, onPartial, extract,
                                   std::move(stop));
    if (finishReason == TarvikStopReason::lengthCapped)
        throw TarvikAgentError::truncated();
    return reply;
}

std::string TarvikAppBuilderAgent::completeKieGeminiWhole(const std::string& path, const std::string& key,
                                                          const tarvik::json::Value& body, std::string_view model,
                                                          const OnText& onPartial, std::stop_token stop) const
{
    const std::string address = geminiAddress(path);
    const std::string name(TarvikKieConfig::displayName);
    const Outgoing outgoing = routed(geminiRequest(address, path, key, body, false), name, model, std::nullopt, false);

    // The whole answer, within the bound of a reply; an error answer's body is not needed.
    std::optional<tarvik::http::Response> head;
    std::string answer;
    tarvik::http::BodyHandler handler;
    handler.onHead = [&](const tarvik::http::Response& response) {
        head = response;
        // This comes before the status test, so the balance on a refused answer is kept too.
        if (outgoing.viaBackend)
            tarvik::builder::noteBackendAnswer(response);
        if (response.status < 200 || response.status > 299)
            throw StopWhole{};
    };
    // onHead has let only a 2xx answer through, so these bytes belong to a reply; past the bound
    // appendBounded ends the call as truncated.
    handler.onChunk = [&](std::string_view chunk) { tarvik::builder::appendBounded(answer, chunk); };
    try {
        session->stream(outgoing.request, handler, std::move(stop));
    } catch (const StopWhole&) {
    } catch (const tarvik::http::Error& error) {
        // After the head arrived, or on cancellation, the error passes unchanged; only a failure
        // to get an answer is worded as a network error.
        if (error.kind == tarvik::http::Error::Kind::cancelled || head)
            throw;
        throw TarvikAgentError::network(reason(error, name, TarvikKieConfig::defaultHost));
    }
    if (!head)
        throw TarvikAgentError::network(TarvikL10n::s("agent.error.network.provider.short", {name}));
    if (head->status < 200 || head->status > 299)
        throw TarvikAgentError::api(name + " HTTP " + std::to_string(head->status));
    const auto object = tarvik::json::parseOrNothing(answer);
    if (!object || !object->is_object())
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.notjson"));
    // A refusal can arrive with a 2xx status, so it is looked for before the text is read.
    TarvikKieClient::throwIfRejected(*object);
    // A whole answer is the one event of a stream that says everything at once; its thinking is
    // left out.
    std::string text;
    for (const TarvikStreamEvent& event : tarvik::wire::decoderOf(TarvikWireShape::geminiContents).events(answer))
        if (const auto* piece = std::get_if<TarvikStreamEvent::Text>(&event.value))
            text += piece->text;
    if (text.empty())
        throw TarvikAgentError::unreadable(TarvikL10n::s("agent.error.empty"));
    // Called once with the full text, so a caller that shows progress works the same way as with a
    // stream.
    if (onPartial)
        onPartial(text);
    return text;
}
