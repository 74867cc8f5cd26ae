#pragma once

#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik::backend {

using WireShape = TarvikWireShape;

// The shape a model id is written in: the wire code's rule, which the application writes by too.
WireShape wireShapeOf(std::string_view model);
// The shape a provider body is written in, told from its keys: "contents" Gemini, "input"
// Responses, and "messages" either shape whose own keys it holds. A "messages" body with nothing
// of either's own is Anthropic only when it holds "max_tokens" and the model is Claude. Nothing
// for a body in no shape, or holding the own keys of both.
std::optional<WireShape> wireShapeOfBody(const json::Value& body, std::string_view model);
// Why the model cannot be sent in that shape (its provider has no such endpoint); nothing when it can.
std::optional<std::string> shapeRefusal(std::string_view model, WireShape shape);
// The folder name of a shape's recordings.
std::string_view folderName(WireShape shape);

// What the build function is sent: {"model", "effort", "stream", "body"}.
struct BuildEnvelope {
    std::string model;
    std::optional<std::string> effort;
    // Whether the answer is a stream of events: the envelope's "stream", or the body's own
    // "stream" when that is true.
    bool stream = false;
    json::Value body;
    // The shape of `body`.
    WireShape shape = WireShape::chatCompletions;
};

// The envelope, or a sentence saying what is wrong with it (a body in no provider's shape, or in a
// shape the model's provider does not take, included).
std::variant<BuildEnvelope, std::string> readEnvelope(std::string_view text);

// One request to a provider, ready to send.
struct ProviderCall {
    std::string url;
    std::vector<http::Header> headers;
    std::string body;
};

// The provider call for an envelope: the provider chosen from the model id, its address, its key
// header and streaming switch, and the effort as that provider takes it. A sentence naming the
// missing key (or address) when the server holds none for that provider.
std::variant<ProviderCall, std::string> planProviderCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                                         const ProviderEndpoints& endpoints);

// The text of the last message the person wrote, in whatever shape the body has.
std::string lastUserText(WireShape shape, const json::Value& body);

// How the application's dispatcher opens its question, which picks who of a team answers a message.
inline constexpr std::string_view dispatcherOpening = "You are the dispatcher for one person's team of AI agents.";
// The person's message a dispatcher's question quotes between its fences; nothing for a text that
// is no dispatcher's question or quotes no message.
std::optional<std::string_view> routedMessage(std::string_view question);
// The standing instructions of the request (its system text), in whatever shape the body has.
std::string instructionsText(WireShape shape, const json::Value& body);
// How many answers of the model the conversation of the request already holds.
std::size_t answersSoFar(WireShape shape, const json::Value& body);

} // namespace tarvik::backend
