#include "TarvikMacApp/Pipeline/ChatRun.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikMacApp/Pipeline/BuildFunction.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/ModelCatalogue/Model.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

#include <cmath>

namespace TarvikMacChatRun {

namespace {

using tarvik::json::Value;
namespace http = tarvik::http;

constexpr std::size_t chatRunTurnWindow = 16;
constexpr int chatRunAttempts = 4;
constexpr std::size_t chatRunSideTextLimit = 2000;
constexpr std::chrono::seconds chatRunTimeout{900};

// Whether every number can be written as JSON: the writer would quietly turn NaN or an infinity
// into null, which is not what the caller meant to send.
bool chatRunHasJSONForm(const Value& value)
{
    if (value.is_number_float())
        return std::isfinite(value.get<double>());
    if (value.is_structured())
        for (const Value& element : value)
            if (!chatRunHasJSONForm(element))
                return false;
    return true;
}

// The provider's own reading of its stream, which says where the answer ends and when the stream
// reports a failure inside it.
const TarvikStreamDecoder& chatRunDecoder(Shape::Kind kind)
{
    static const TarvikAnthropicStream anthropic;
    static const TarvikOpenAIStream chatCompletions;
    static const TarvikOpenAIResponsesStream responses;
    static const TarvikGeminiStream gemini;
    switch (kind) {
    case Shape::Kind::anthropicMessages: return anthropic;
    case Shape::Kind::chatCompletions: return chatCompletions;
    case Shape::Kind::openAIResponses: return responses;
    case Shape::Kind::geminiContents: return gemini;
    }
    return chatCompletions;
}

// The state of one attempt's answer, fed line by line.
class ChatRunStreamReader {
public:
    ChatRunStreamReader(const Shape& shape, const PartialText& onPartial)
        : m_shape(shape), m_decoder(chatRunDecoder(shape.kind())), m_onPartial(onPartial)
    {}

    void line(std::string_view line)
    {
        if (!line.starts_with("data:")) {
            if (m_sideCount < chatRunSideTextLimit) {
                m_side += line;
                m_sideCount += tarvik::text::graphemeCount(line);
            }
            return;
        }
        const std::string_view payload = tarvik::text::trimmingSpacesAndTabs(line.substr(5));
        if (payload.empty())
            return;
        if (payload == "[DONE]") {
            m_ended = m_ended || m_shape.kind() == Shape::Kind::chatCompletions;
            return;
        }
        const std::optional<Value> event = tarvik::wire::parseObject(payload);
        if (!event)
            return;
        m_sawEvents = true;
        m_collector.read(*event, m_shape.kind());
        Shape::Delta delta = m_shape.delta(*event);
        if (delta.input)
            m_input = delta.input;
        if (delta.output)
            m_output = delta.output;
        if (delta.text && !delta.text->empty()) {
            m_text += *delta.text;
            m_onPartial(m_text);
        }
        m_events.clear();
        m_decoder.events(payload, m_events);
        for (const TarvikStreamEvent& decoded : m_events) {
            if (std::holds_alternative<TarvikStreamEvent::Ended>(decoded.value))
                m_ended = true;
            else if (std::holds_alternative<TarvikStreamEvent::Failed>(decoded.value))
                throw TarvikMacRunError::http(200, failureMessage(*event));
        }
    }

    TarvikMacReply finish()
    {
        if (m_sawEvents && !m_ended)
            throw TarvikMacRunError::cutOff("the answer stopped before it was finished");
        if (m_collector.name) {
            // A tool that takes no arguments streams none; its call still stands.
            std::string arguments = m_collector.arguments.empty() ? "{}" : m_collector.arguments;
            return {m_text, m_input, m_output, TarvikMacTooling::Call{*m_collector.name, std::move(arguments)}};
        }
        if (!m_text.empty())
            return {m_text, m_input, m_output, std::nullopt};
        const std::optional<Value> answer = tarvik::wire::parseObject(m_side);
        if (!answer)
            throw TarvikMacRunError::empty();
        if (auto failure = envelope(*answer))
            throw std::move(*failure);
        if (std::string text = m_shape.text(*answer); !text.empty()) {
            m_onPartial(text);
            const auto usage = m_shape.usage(*answer);
            if (!usage)
                return {std::move(text), std::nullopt, std::nullopt, std::nullopt};
            return {std::move(text), usage->first, usage->second, std::nullopt};
        }
        if (std::string because = reason(m_side); !because.empty())
            throw TarvikMacRunError::http(200, std::move(because));
        throw TarvikMacRunError::empty();
    }

private:
    static std::string failureMessage(const Value& event)
    {
        std::string message = reason(tarvik::json::dump(event));
        if (message.empty())
            if (const Value* response = tarvik::wire::objectMember(event, "response"))
                message = reason(tarvik::json::dump(*response));
        return message.empty() ? "the stream reported an error" : message;
    }

    const Shape& m_shape;
    const TarvikStreamDecoder& m_decoder;
    const PartialText& m_onPartial;
    std::string m_text;
    std::optional<std::int64_t> m_input;
    std::optional<std::int64_t> m_output;
    TarvikMacTooling::Collector m_collector;
    std::string m_side;
    std::size_t m_sideCount = 0;
    bool m_sawEvents = false;
    bool m_ended = false;
    std::vector<TarvikStreamEvent> m_events;
};

bool chatRunSucceeded(int status)
{
    return status == 0 || (status >= 200 && status <= 299);
}

// One attempt: send the request and read its answer.
TarvikMacReply chatRunStream(const http::Request& request, const Shape& shape, const PartialText& onPartial,
                             std::stop_token stop, http::Client& client)
{
    ChatRunStreamReader reader(shape, onPartial);
    bool answered = false;
    int status = 0;
    std::string failedBody;
    const http::BodyHandler handler{
        .onHead =
            [&](const http::Response& head) {
                answered = true;
                status = head.status;
                if (status == 401)
                    throw TarvikMacRunError::signedOut();
            },
        .onChunk =
            [&](std::string_view chunk) {
                if (!chatRunSucceeded(status))
                    failedBody += chunk;
            },
        .onLine =
            [&](std::string_view line) {
                if (chatRunSucceeded(status))
                    reader.line(line);
            },
    };
    try {
        client.stream(request, handler, stop);
    } catch (const http::Error& error) {
        if (!answered)
            throw TarvikMacRunError::transport(error.what());
        throw;
    }
    if (!chatRunSucceeded(status))
        throw TarvikMacRunError::http(status, reason(failedBody));
    return reader.finish();
}

} // namespace

const Connection& Connection::standard()
{
    static const Connection connection{
        std::make_shared<http::CurlHttpClient>(),
        [](std::chrono::milliseconds duration, std::stop_token stop) { return tarvik::sleepFor(duration, stop); }};
    return connection;
}

TarvikMacReply reply(const std::vector<TarvikLinkTurn>& to, std::string_view brief, std::string_view model,
                     std::string_view token, const PartialText& onPartial,
                     const std::vector<TarvikMacTooling::Tool>& tools, std::stop_token stop,
                     const Connection& connection)
{
    const std::optional<std::string> key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikMacRunError::unconfigured();
    const TarvikAgentRequest provider = TarvikModel::agentRequest(model, TarvikModel::defaultEffort(model));
    const Shape shape(provider.modelID);
    const std::vector<TarvikLinkTurn> window(
        to.size() > chatRunTurnWindow ? to.end() - static_cast<std::ptrdiff_t>(chatRunTurnWindow) : to.begin(),
        to.end());

    Value body = shape.body(provider.modelID, brief, window);
    TarvikMacTooling::attach(tools, body, shape.kind());
    const Value envelope = tarvik::buildFunction::envelope(
        provider.modelID, provider.effort ? Value(*provider.effort) : Value(nullptr), true, std::move(body));
    if (!chatRunHasJSONForm(envelope))
        throw TarvikMacRunError::transport("the request holds a value that cannot be written as JSON");

    http::Request request = tarvik::buildFunction::request(envelope, *key, token, chatRunTimeout);
    request.headers.push_back({"accept", "text/event-stream"});

    for (int attempt = 1;; ++attempt) {
        std::optional<TarvikMacRunError> failure;
        try {
            return chatRunStream(request, shape, onPartial, stop, *connection.client);
        } catch (const TarvikMacRunError& error) {
            if (!worthRetrying(error) || attempt == chatRunAttempts)
                throw;
            failure = error;
        }
        connection.pause(std::chrono::milliseconds(600 * attempt * attempt), stop);
        if (stop.stop_requested())
            throw std::move(*failure);
    }
}

bool worthRetrying(const TarvikMacRunError& error)
{
    switch (error.kind()) {
    case TarvikMacRunError::Kind::http: {
        if (error.status() >= 500 && error.status() <= 599)
            return true;
        const std::string lowered = tarvik::text::lowercased(error.text());
        for (const std::string_view word : {"server exception", "overloaded", "try again", "timeout", "temporarily"})
            if (lowered.find(word) != std::string::npos)
                return true;
        return false;
    }
    case TarvikMacRunError::Kind::empty: return true;
    case TarvikMacRunError::Kind::transport: return error.isCutOff();
    case TarvikMacRunError::Kind::signedOut:
    case TarvikMacRunError::Kind::unconfigured: return false;
    }
    return false;
}

std::string reason(std::string_view body)
{
    if (const std::optional<Value> object = tarvik::wire::parseObject(body)) {
        if (const Value* error = tarvik::wire::objectMember(*object, "error"))
            if (const std::string* message = tarvik::wire::stringMember(*error, "message"))
                return *message;
        if (const std::string* error = tarvik::wire::stringMember(*object, "error"))
            return *error;
        if (const std::string* message = tarvik::wire::stringMember(*object, "message"))
            return *message;
        return {};
    }
    const std::string_view start = body.substr(0, 200);
    return tarvik::text::isValidUtf8(start) ? std::string(start) : std::string();
}

std::optional<TarvikMacRunError> envelope(const Value& answer)
{
    const std::optional<std::int64_t> code = tarvik::wire::integerMember(answer, "code");
    if (!code || *code == 200)
        return std::nullopt;
    const std::string* text = tarvik::wire::stringMember(answer, "msg");
    if (!text)
        text = tarvik::wire::stringMember(answer, "message");
    return TarvikMacRunError::http(static_cast<int>(*code), text ? *text : std::string());
}

} // namespace TarvikMacChatRun
