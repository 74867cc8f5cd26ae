/*
 * Sends a conversation as one streamed model turn and builds a reply from the lines that come
 * back, repeating the whole call when a failure looks passing. reply() makes the request once and
 * gives each attempt a fresh reader, which the HTTP client's callbacks feed line by line. The
 * reader's finish() then settles whether the lines amount to a reply or an error. Errors are
 * sorted by worthRetrying(), partly by the wording that reason() or envelope() took from the
 * answer.
 */
#include "TarvikMacApp/Pipeline/ChatRun.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/ModelTable.hpp"
#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikKit/Model/WireShape.hpp"
#include "TarvikMacApp/Pipeline/BuildFunction.hpp"
#include "TarvikPlatform/CurlHttpClient.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Sleep.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/ModelCatalogue/Model.hpp"
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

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
    // Arrays and objects are searched to their full depth, as one bad number inside a tool's
    // schema is enough to refuse it.
    if (value.is_structured())
        for (const Value& element : value)
            if (!chatRunHasJSONForm(element))
                return false;
    return true;
}

// The state of one attempt's answer, fed line by line. Each event is read once, by the
// provider's stream decoder.
class ChatRunStreamReader {
public:
    ChatRunStreamReader(const Shape& shape, const Listener& listener)
        : m_shape(shape), m_decoder(tarvik::wire::decoderOf(shape.kind())), m_listener(listener)
    {}

    void line(std::string_view line)
    {
        // A line without the prefix is kept as side text, because an answer sent as plain JSON
        // instead of a stream arrives this way and finish() parses it. The limit is tested before
        // the line is added: with 1990 counted, a line of 500 still goes in whole and the next one
        // is dropped.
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
            // The marker ends a chat completions stream only; for other shapes the end must come
            // from the decoder as an Ended event.
            m_ended = m_ended || m_shape.kind() == Shape::Kind::chatCompletions;
            return;
        }
        m_events.clear();
        m_decoder.events(payload, m_events);
        using E = TarvikStreamEvent;
        for (const TarvikStreamEvent& event : m_events) {
            m_sawEvents = true;
            if (const auto* text = std::get_if<E::Text>(&event.value)) {
                if (!text->text.empty()) {
                    m_text += text->text;
                    // The offset is where the piece starts, in bytes: with 5 bytes held and a
                    // piece of 3, the text is now 8 long and the piece goes at 5.
                    if (m_listener.partial)
                        m_listener.partial(text->text, m_text.size() - text->text.size());
                }
            } else if (const auto* usage = std::get_if<E::Usage>(&event.value)) {
                // Usage may come in parts, so a count missing from this event leaves the earlier
                // one standing.
                if (usage->input)
                    m_input = usage->input;
                if (usage->output)
                    m_output = usage->output;
            } else if (const auto* began = std::get_if<E::ToolBegan>(&event.value)) {
                // A reply holds one call: a later one takes its place.
                m_toolName = began->tool;
                // Fragments of the earlier call must not run into the arguments of this one.
                m_toolArguments.clear();
            } else if (const auto* arguments = std::get_if<E::ToolArguments>(&event.value)) {
                m_toolArguments += arguments->fragment;
            } else if (const auto* ended = std::get_if<E::ToolEnded>(&event.value); ended && m_toolArguments.empty()) {
                // The complete arguments of the closing event serve only when no fragment brought
                // any.
                m_toolArguments = ended->arguments;
            } else if (std::holds_alternative<E::Ended>(event.value)) {
                m_ended = true;
            } else if (std::holds_alternative<E::Failed>(event.value)) {
                // The failure came inside an answer whose status was a success, so it carries 200
                // and is retried for its wording alone.
                throw TarvikMacRunError::http(200, failureMessage(payload));
            }
        }
    }

    TarvikMacReply finish()
    {
        // This check comes first so that half a text or half a tool call never passes for a
        // finished reply. A stream without a single event goes on to the side text below.
        if (m_sawEvents && !m_ended)
            throw TarvikMacRunError::cutOff("the answer stopped before it was finished");
        if (m_toolName) {
            // A tool that takes no arguments streams none; its call still stands.
            std::string arguments = m_toolArguments.empty() ? "{}" : m_toolArguments;
            // Text that came before the call is returned along with it.
            return {m_text, m_input, m_output, TarvikMacTooling::Call{*m_toolName, std::move(arguments)}};
        }
        if (!m_text.empty())
            return {m_text, m_input, m_output, std::nullopt};
        const std::optional<Value> answer = tarvik::wire::parseObject(m_side);
        if (!answer)
            throw TarvikMacRunError::empty();
        // Checked before the text is looked for, so a refusal sent with a success status is raised
        // as an error with its own code.
        if (auto failure = envelope(*answer))
            throw std::move(*failure);
        if (std::string text = m_shape.text(*answer); !text.empty()) {
            // Nothing was streamed in this case, so the listener gets the whole text as one piece
            // at 0.
            if (m_listener.partial)
                m_listener.partial(text, 0);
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
    // Read again only when the stream reports a failure, for the sentence it carries.
    static std::string failureMessage(std::string_view payload)
    {
        // The sentence may sit at the top or inside "response". For
        // {"response":{"error":{"message":"busy"}}} the first look finds nothing, and the second,
        // on the inner object, gives "busy".
        std::string message = reason(payload);
        if (message.empty())
            if (const auto event = tarvik::wire::parseObject(payload))
                if (const Value* response = tarvik::wire::objectMember(*event, "response"))
                    message = reason(tarvik::json::dump(*response));
        return message.empty() ? "the stream reported an error" : message;
    }

    // The reader holds references only, so the shape and the listener must outlive it; both belong
    // to reply() or its caller.
    const Shape& m_shape;
    const TarvikStreamDecoder& m_decoder;
    const Listener& m_listener;
    std::string m_text;
    std::optional<std::int64_t> m_input;
    std::optional<std::int64_t> m_output;
    std::optional<std::string> m_toolName;
    std::string m_toolArguments;
    std::string m_side;
    std::size_t m_sideCount = 0;
    bool m_sawEvents = false;
    bool m_ended = false;
    std::vector<TarvikStreamEvent> m_events;
};

bool chatRunSucceeded(int status)
{
    // Zero is the status before a head has arrived; it counts as success, which leaves the verdict
    // to finish().
    return status == 0 || (status >= 200 && status <= 299);
}

// One attempt: send the request and read its answer.
TarvikMacReply chatRunStream(const http::Request& request, const Shape& shape, const Listener& listener,
                             std::stop_token stop, http::Client& client)
{
    ChatRunStreamReader reader(shape, listener);
    // Tells a failure to reach the backend from one in the middle of an answer; the catch below
    // treats them differently.
    bool answered = false;
    int status = 0;
    std::string failedBody;
    const http::BodyHandler handler{
        .onHead =
            [&](const http::Response& head) {
                answered = true;
                status = head.status;
                // The balance after this call travels with every answer of the build function.
                if (const auto credits = TarvikServerCredits::note(&head); credits && listener.credits)
                    listener.credits(credits->credits);
                if (status == 401)
                    throw TarvikMacRunError::signedOut();
            },
        .onChunk =
            [&](std::string_view chunk) {
                // The body of a refusal is gathered raw for reason(), and its lines are kept from
                // the reader.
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
        // Before a head arrives, the client's error becomes a TarvikMacRunError for reply() to
        // judge. Afterwards it is rethrown as it is and passes the retry loop, which catches
        // TarvikMacRunError only.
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
                     std::string_view token, const Listener& listener, const std::vector<TarvikMacTooling::Tool>& tools,
                     std::stop_token stop, const Connection& connection)
{
    const std::optional<std::string> key = TarvikSupabaseConfig::anonKey();
    if (!key)
        throw TarvikMacRunError::unconfigured();
    const TarvikAgentRequest provider = TarvikModel::agentRequest(model, TarvikModel::defaultEffort(model));
    const Shape shape(provider.modelID);
    // Filled field by field: GCC 12 takes the aggregate form for a read of an unset optional.
    TarvikModelRequest turn;
    turn.model.provider = tarvik::wire::providerOf(provider.modelID);
    turn.model.model = provider.modelID;
    turn.model.effort = provider.effort;
    turn.model.locked = true;
    turn.instructions.push_back({std::string(brief), TarvikTrust::system, "tarvik"});
    // Only the latest turns are sent: of 20 stored, the loop starts at index 4 and sends 16.
    for (auto said = to.size() > chatRunTurnWindow ? to.end() - static_cast<std::ptrdiff_t>(chatRunTurnWindow)
                                                   : to.begin();
         said != to.end(); ++said)
        turn.messages.push_back(said->author == TarvikLinkTurn::Author::person
                                    ? TarvikModelMessage::user(said->forModel())
                                    : TarvikModelMessage::assistant(said->forModel()));
    for (const TarvikMacTooling::Tool& tool : tools) {
        if (!chatRunHasJSONForm(tool.arguments))
            throw TarvikMacRunError::transport("the request holds a value that cannot be written as JSON");
        turn.tools.push_back(tool.schema());
    }
    // Built once outside the loop, so each attempt sends the same body with the same token.
    const http::Request request = tarvik::buildFunction::request(turn, true, *key, token, chatRunTimeout);

    for (int attempt = 1;; ++attempt) {
        std::optional<TarvikMacRunError> failure;
        try {
            return chatRunStream(request, shape, listener, stop, *connection.client);
        } catch (const TarvikMacRunError& error) {
            if (!worthRetrying(error) || attempt == chatRunAttempts)
                throw;
            // Copied because the wait happens outside the handler, where the caught error is gone.
            failure = error;
        }
        // The waits grow with the square of the attempt: 600, 2400 and 5400 ms. The fourth failure
        // is thrown above, so no wait follows it.
        connection.pause(std::chrono::milliseconds(600 * attempt * attempt), stop);
        // A stop during the wait reports the failure that led to it, not a cancellation.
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
        // Outside the 5xx range the wording decides: a 429 saying "Please try again later" is
        // repeated, a 400 saying "unknown model" is not.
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
        // The most specific place wins: the message inside an "error" object, then "error" as a
        // plain string, then a top-level "message".
        if (const Value* error = tarvik::wire::objectMember(*object, "error"))
            if (const std::string* message = tarvik::wire::stringMember(*error, "message"))
                return *message;
        if (const std::string* error = tarvik::wire::stringMember(*object, "error"))
            return *error;
        if (const std::string* message = tarvik::wire::stringMember(*object, "message"))
            return *message;
        return {};
    }
    // A body that is no JSON object is quoted by its first 200 bytes at most, or not at all when
    // these are not valid UTF-8.
    const std::string_view start = body.substr(0, 200);
    return tarvik::text::isValidUtf8(start) ? std::string(start) : std::string();
}

std::optional<TarvikMacRunError> envelope(const Value& answer)
{
    const std::optional<std::int64_t> code = tarvik::wire::integerMember(answer, "code");
    // Without an integer "code" the answer announces no failure. With {"code":503,"msg":"busy"}
    // the result is an http error of status 503, which worthRetrying() accepts.
    if (!code || *code == 200)
        return std::nullopt;
    const std::string* text = tarvik::wire::stringMember(answer, "msg");
    if (!text)
        text = tarvik::wire::stringMember(answer, "message");
    return TarvikMacRunError::http(static_cast<int>(*code), text ? *text : std::string());
}

} // namespace TarvikMacChatRun
