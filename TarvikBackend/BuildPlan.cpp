/*
 * Turns the text of a build request into one HTTP request for a model provider, and reads
 * instructions, answers and questions out of conversations written in any of the four wire shapes.
 * A request first goes through `readEnvelope`, which checks the wrapper, tells the shape from the
 * body's own keys and refuses a shape the model's vendor does not take. `planProviderCall` then
 * copies the body and hands it to the planner of that shape, which fills in the address, the key
 * header and the body's changes. Problems travel back as sentences in the return value, not as
 * exceptions, and no state is kept between calls.
 */
#include "TarvikBackend/BuildPlan.hpp"

#include "TarvikKit/Model/Effort.hpp"
#include "TarvikKit/Model/ModelTable.hpp"

#include <algorithm>
#include <initializer_list>

namespace tarvik::backend {
namespace {

// Makes room for the thinking budget: the budget always stays below the output cap, and what
// the cap left for the answer itself is kept on top of the budget.
void fitBudget(json::Value& container, const char* capKey, std::int64_t budget, std::int64_t defaultCap)
{
    // A cap that is missing or not an integer counts as `defaultCap` in the comparison below.
    const auto found = container.find(capKey);
    const std::int64_t cap = found != container.end() && found->is_number_integer() ? found->get<std::int64_t>()
                                                                                    : defaultCap;
    // A cap equal to the budget is raised too, since it would leave no room for the answer. With a
    // budget of 2000, a cap of 1500 becomes 3500, a cap of 500 becomes 3024 because at least 1024
    // is kept for the answer, and a cap of 5000 stays as it is.
    if (cap <= budget)
        container[capKey] = budget + std::max<std::int64_t>(cap, 1024);
}

// The sentence names the environment variable rather than a value, so it can be handed to the
// caller as it stands.
std::string missingKey(const char* variable, std::string_view model)
{
    return "The server has no " + std::string(variable) + " set, so it cannot reach " + std::string(model) + ".";
}

// The key of the conversation's list of messages in a body of `shape`.
const char* messagesKey(WireShape shape)
{
    // Anthropic and chat completions both keep their turns under "messages", so they share the
    // return after the switch.
    switch (shape) {
    case WireShape::geminiContents: return "contents";
    case WireShape::openAIResponses: return "input";
    case WireShape::anthropicMessages:
    case WireShape::chatCompletions: break;
    }
    return "messages";
}

// Gives the text of a content value, which may be a plain string or a list of parts. Parts without
// a string "text", such as images, are skipped and the others are joined with nothing between
// them: the texts "a" and "b" around an image give "ab". Null or a value of another kind gives an
// empty text, so callers can pass a missing member as null.
std::string textOf(const json::Value& content)
{
    if (content.is_string())
        return content.get<std::string>();
    std::string text;
    if (content.is_array()) {
        for (const json::Value& part : content) {
            if (part.is_object() && part.contains("text") && part["text"].is_string())
                text += part["text"].get<std::string>();
        }
    }
    return text;
}

} // namespace

WireShape wireShapeOf(std::string_view model)
{
    return wire::shapeOf(model);
}

std::string_view folderName(WireShape shape)
{
    switch (shape) {
    case WireShape::anthropicMessages: return "anthropic";
    case WireShape::chatCompletions: return "chat-completions";
    case WireShape::openAIResponses: return "responses";
    case WireShape::geminiContents: return "gemini";
    }
    // The four shapes return above; this is reached just by a value outside the enum.
    return "";
}

// The checks run in order and the first one that fails decides the sentence returned. The shape is
// worked out last, because it needs both the model and the body.
std::variant<BuildEnvelope, std::string> readEnvelope(std::string_view text)
{
    json::Value value;
    try {
        value = json::parse(text);
    } catch (const std::exception&) {
        // The parser's exception ends here, so malformed input comes back as a sentence like the
        // other faults.
        return std::string("The body is not valid JSON.");
    }
    if (!value.is_object())
        return std::string("The body must be a JSON object.");
    BuildEnvelope envelope;
    const auto model = value.find("model");
    if (model == value.end() || !model->is_string() || model->get<std::string>().empty())
        return std::string("The request names no model.");
    envelope.model = model->get<std::string>();
    // A null effort is the same as none: the planners then leave the body's thinking settings
    // alone.
    if (const auto effort = value.find("effort"); effort != value.end() && !effort->is_null()) {
        if (!effort->is_string())
            return std::string("\"effort\" must be a text or null.");
        envelope.effort = effort->get<std::string>();
    }
    // Unlike the effort, a null here is refused. When the key is missing, `stream` keeps its
    // default of false.
    if (const auto stream = value.find("stream"); stream != value.end()) {
        if (!stream->is_boolean())
            return std::string("\"stream\" must be true or false.");
        envelope.stream = stream->get<bool>();
    }
    const auto body = value.find("body");
    if (body == value.end() || !body->is_object())
        return std::string("The request has no provider body to forward.");
    envelope.body = *body;
    // The body can turn streaming on but not off: true in the body wins over false in the
    // envelope, while false in the body leaves a true envelope as it is. The planners later write
    // or drop the body's own switch from this one value.
    if (const auto asked = envelope.body.find("stream"); asked != envelope.body.end() && *asked == true)
        envelope.stream = true;
    const auto shape = wireShapeOfBody(envelope.body, envelope.model);
    if (!shape)
        return std::string("The provider body is in no provider's shape: it needs \"messages\", \"input\" or "
                           "\"contents\", and not the keys of two shapes at once.");
    // Refusing here means that an envelope from this function reaches a planner just for a vendor
    // that takes the shape. `responsesCall` relies on it when it treats a model that is not xAI's
    // as OpenAI's.
    if (auto refused = shapeRefusal(envelope.model, *shape))
        return std::move(*refused);
    envelope.shape = *shape;
    return envelope;
}

namespace {

using Vendor = TarvikModelVendor;

// Presence alone counts, so a key whose value is null is found too.
bool containsAny(const json::Value& object, std::initializer_list<std::string_view> keys)
{
    return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return object.contains(key); });
}

// False for a missing key and for a value that is not a string, so callers need not check either
// first.
bool oneOf(const json::Value& object, std::string_view key, std::initializer_list<std::string_view> values)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() &&
           std::find(values.begin(), values.end(), found->get_ref<const std::string&>()) != values.end();
}

// What the body holds that only one of the two "messages" shapes may: Anthropic's top-level
// system text, stop sequences, top_k and thinking, its content blocks of tool use, tool results,
// sources and thoughts, and tools with an input schema; or chat completions' system, developer
// and tool turns, tool calls, image addresses, and the fields only that interface takes. Keys both
// take ("max_tokens", "temperature", "tools", "stream") tell nothing.
struct ShapeMarks {
    bool anthropic = false;
    bool chat = false;
};

// Collects marks over the whole body without stopping at the first one, because the caller must be
// able to see that both kinds are present. A mark is set but not cleared again, so the order of
// the checks does not matter.
ShapeMarks shapeMarksOf(const json::Value& body)
{
    ShapeMarks marks;
    marks.anthropic = containsAny(body, {"system", "stop_sequences", "top_k", "thinking"});
    marks.chat = containsAny(body, {"max_completion_tokens", "n", "frequency_penalty", "presence_penalty", "logprobs",
                                    "top_logprobs", "logit_bias", "response_format", "seed", "stream_options",
                                    "functions", "function_call", "reasoning_effort", "parallel_tool_calls",
                                    "modalities", "web_search_options"});
    const auto markPart = [&](const json::Value& part) {
        if (!part.is_object())
            return;
        // A part of type "image" tells something only together with a "source"; the other types
        // listed are enough by themselves.
        if (oneOf(part, "type", {"tool_use", "tool_result", "thinking", "redacted_thinking", "document"}) ||
            (part.contains("source") && oneOf(part, "type", {"image"})))
            marks.anthropic = true;
        if (oneOf(part, "type", {"image_url", "input_audio"}))
            marks.chat = true;
    };
    if (const auto messages = body.find("messages"); messages != body.end() && messages->is_array()) {
        for (const json::Value& message : *messages) {
            if (!message.is_object())
                continue;
            // A system turn inside the list points to chat completions, since Anthropic's system
            // text stands at the top level of the body.
            if (oneOf(message, "role", {"system", "developer", "tool", "function"}) ||
                containsAny(message, {"tool_calls", "tool_call_id", "function_call"}))
                marks.chat = true;
            // Content that is a plain string is written alike in both shapes and gives no mark.
            if (const auto content = message.find("content"); content != message.end() && content->is_array()) {
                for (const json::Value& part : *content)
                    markPart(part);
            }
        }
    }
    // The same tool is described differently: Anthropic puts "input_schema" on the tool itself,
    // chat completions nests the description under "function".
    if (const auto tools = body.find("tools"); tools != body.end() && tools->is_array()) {
        for (const json::Value& tool : *tools) {
            if (tool.is_object() && tool.contains("input_schema"))
                marks.anthropic = true;
            if (tool.is_object() && tool.contains("function"))
                marks.chat = true;
        }
    }
    return marks;
}

} // namespace

// The model is consulted just for a "messages" body without marks. Otherwise the keys decide
// alone, even against the model's vendor: a body with a top-level "system" sent for a Grok model
// is told as Anthropic's here, and `shapeRefusal` then turns it down.
std::optional<WireShape> wireShapeOfBody(const json::Value& body, std::string_view model)
{
    if (!body.is_object())
        return std::nullopt;
    // The order matters: "contents" settles the shape before "input" and "messages" are looked at,
    // and "input" before "messages".
    if (body.contains("contents"))
        return WireShape::geminiContents;
    if (body.contains("input"))
        return WireShape::openAIResponses;
    if (!body.contains("messages"))
        return std::nullopt;
    const ShapeMarks marks = shapeMarksOf(body);
    // Marks of both shapes leave no reading that one provider would accept, so no shape is given
    // rather than a guess.
    if (marks.anthropic && marks.chat)
        return std::nullopt;
    if (marks.anthropic)
        return WireShape::anthropicMessages;
    if (marks.chat)
        return WireShape::chatCompletions;
    // Nothing of either shape's own: an Anthropic body always holds "max_tokens", so with it the
    // body is taken as the model's provider writes it.
    if (body.contains("max_tokens") && wire::identify(model).vendor == Vendor::anthropic)
        return WireShape::anthropicMessages;
    return WireShape::chatCompletions;
}

namespace {

// The article is part of the phrase because `shapeRefusal` sets it straight after "The body is".
std::string_view shapeName(WireShape shape)
{
    switch (shape) {
    case WireShape::anthropicMessages: return "an Anthropic Messages request";
    case WireShape::chatCompletions: return "a chat-completions request";
    case WireShape::openAIResponses: return "a Responses request";
    case WireShape::geminiContents: return "a Gemini request";
    }
    return "";
}

} // namespace

// Goes by the vendor, not the single model. Chat completions is the common shape, taken for every
// vendor but Anthropic, own servers included; the Responses shape goes to OpenAI and xAI, and the
// two remaining shapes to their own vendor alone.
std::optional<std::string> shapeRefusal(std::string_view model, WireShape shape)
{
    const Vendor vendor = wire::identify(model).vendor;
    bool served = false;
    switch (shape) {
    case WireShape::anthropicMessages: served = vendor == Vendor::anthropic; break;
    case WireShape::chatCompletions: served = vendor != Vendor::anthropic; break;
    case WireShape::openAIResponses: served = vendor == Vendor::openAI || vendor == Vendor::xai; break;
    case WireShape::geminiContents: served = vendor == Vendor::google; break;
    }
    if (served)
        return std::nullopt;
    return "The body is " + std::string(shapeName(shape)) + ", which no provider of " + std::string(model) + " takes.";
}

namespace {

// Each shape's part of a provider call: the address, the key header and the body's changes for
// the streaming switch and the effort, or the sentence naming what the server lacks.
using CallPlanner = std::optional<std::string> (*)(const BuildEnvelope&, const ProviderKeys&, const ProviderEndpoints&,
                                                   ProviderCall&, json::Value&);

// Without a key no header is added. That happens just for an own server, which may need none; the
// other callers have checked their key before.
void withBearer(ProviderCall& call, const std::optional<std::string>& key)
{
    if (key)
        call.headers.push_back({"authorization", "Bearer " + *key});
}

// The key is checked before anything is written, so a refusal leaves `call` and `body` untouched.
std::optional<std::string> anthropicCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                         const ProviderEndpoints& endpoints, ProviderCall& call, json::Value& body)
{
    if (!keys.anthropic)
        return missingKey("ANTHROPIC_API_KEY", envelope.model);
    call.url = endpoints.anthropic;
    call.headers = {{"x-api-key", *keys.anthropic}, {"anthropic-version", "2023-06-01"}};
    // The envelope's model and streaming switch replace whatever the body held, so the provider
    // gets the values that were checked.
    body["model"] = envelope.model;
    body["stream"] = envelope.stream;
    // A body that says how it wants to think keeps its own way.
    if (envelope.effort && !body.contains("thinking")) {
        // The cap is fitted together with the budget because Anthropic wants "max_tokens" above
        // "budget_tokens". If the body gives no cap and the budget is 4096, the default of 4096 is
        // not above it, so "max_tokens" becomes 8192.
        const std::int64_t budget = wire::effortOf(*envelope.effort).thinkingBudget;
        fitBudget(body, "max_tokens", budget, 4096);
        body["thinking"] = {{"type", "enabled"}, {"budget_tokens", budget}};
    }
    return std::nullopt;
}

std::optional<std::string> chatCompletionsCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                               const ProviderEndpoints& endpoints, ProviderCall& call,
                                               json::Value& body)
{
    // Stays true unless the vendor has its own way to set thinking; it is read after the switch,
    // when "reasoning_effort" may be written.
    bool takesReasoningEffort = true;
    switch (wire::identify(envelope.model).vendor) {
    // Google's models can be asked in this shape as well: the key is the one `geminiCall` uses,
    // but it goes as a bearer token and to another address.
    case Vendor::google:
        if (!keys.gemini)
            return missingKey("GEMINI_API_KEY", envelope.model);
        call.url = endpoints.geminiChat;
        withBearer(call, keys.gemini);
        break;
    case Vendor::openAI:
        if (!keys.openAI)
            return missingKey("OPENAI_API_KEY", envelope.model);
        call.url = endpoints.openAIChat;
        withBearer(call, keys.openAI);
        break;
    case Vendor::xai:
        if (!keys.xai)
            return missingKey("XAI_API_KEY", envelope.model);
        call.url = endpoints.xaiChat;
        withBearer(call, keys.xai);
        break;
    case Vendor::moonshot:
        if (!keys.moonshot)
            return missingKey("MOONSHOT_API_KEY", envelope.model);
        call.url = endpoints.moonshotChat;
        withBearer(call, keys.moonshot);
        // Keeps "reasoning_effort" out of the body below, since the effort goes into "thinking"
        // here. Any effort but "disabled" turns thinking on, so "low" and "high" send the same.
        takesReasoningEffort = false;
        // Kimi switches its thinking on or off rather than grading it.
        if (envelope.effort && !body.contains("thinking"))
            body["thinking"] = {{"type", *envelope.effort == "disabled" ? "disabled" : "enabled"}};
        break;
    // An envelope from `readEnvelope` does not come here with an Anthropic model, as this shape is
    // refused for that vendor. For own servers the address is what must be set; the key is
    // optional.
    case Vendor::anthropic:
    case Vendor::ownServer:
        if (!keys.compatibleURL)
            return "No provider serves " + envelope.model +
                   ". Set OPENAI_COMPATIBLE_URL to the chat-completions address of a model server to use it.";
        call.url = *keys.compatibleURL;
        withBearer(call, keys.compatibleKey);
        break;
    }
    // The name sent may differ from the id in the envelope, so the result of `wire::servedName`
    // goes into the body while the error sentences keep the id as the caller wrote it.
    body["model"] = wire::servedName(envelope.model);
    body["stream"] = envelope.stream;
    // Asks for the token usage at the end of the stream, which this interface otherwise leaves
    // out. A body's own "stream_options" is replaced, and without streaming it is removed because
    // the field is accepted just with a stream.
    if (envelope.stream)
        body["stream_options"] = {{"include_usage", true}};
    else
        body.erase("stream_options");
    // An effort the body states itself wins over the envelope's.
    if (envelope.effort && takesReasoningEffort && !body.contains("reasoning_effort"))
        body["reasoning_effort"] = std::string(wire::effortOf(*envelope.effort).reasoning);
    return std::nullopt;
}

std::optional<std::string> responsesCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                         const ProviderEndpoints& endpoints, ProviderCall& call, json::Value& body)
{
    // One flag picks the key, the variable named in the error and the address, so the three stay
    // in step. Anything not xAI's is sent to OpenAI.
    const bool grok = wire::identify(envelope.model).vendor == Vendor::xai;
    const auto& key = grok ? keys.xai : keys.openAI;
    if (!key)
        return missingKey(grok ? "XAI_API_KEY" : "OPENAI_API_KEY", envelope.model);
    call.url = grok ? endpoints.xaiResponses : endpoints.openAIResponses;
    withBearer(call, key);
    body["model"] = envelope.model;
    body["stream"] = envelope.stream;
    if (envelope.effort && !body.contains("reasoning"))
        body["reasoning"] = {{"effort", std::string(wire::effortOf(*envelope.effort).reasoning)}};
    return std::nullopt;
}

std::optional<std::string> geminiCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                      const ProviderEndpoints& endpoints, ProviderCall& call, json::Value& body)
{
    if (!keys.gemini)
        return missingKey("GEMINI_API_KEY", envelope.model);
    // Gemini takes the model and the streaming switch from the address, not from the body. The id
    // is escaped because it becomes part of the path, and "alt=sse" asks for server-sent events.
    call.url = endpoints.gemini + "/models/" + http::escapePathSegment(envelope.model) +
               (envelope.stream ? ":streamGenerateContent?alt=sse" : ":generateContent");
    call.headers = {{"x-goog-api-key", *keys.gemini}};
    // Both are already said by the address, so they are taken out of the body.
    body.erase("model");
    body.erase("stream");
    const auto config = body.find("generationConfig");
    // Worked out before the body is changed below. A body with its own "thinkingConfig" keeps it,
    // and its output cap is then left alone too.
    const bool ownThinking = config != body.end() && config->is_object() && config->contains("thinkingConfig");
    if (envelope.effort && !ownThinking) {
        const std::int64_t budget = wire::effortOf(*envelope.effort).thinkingBudget;
        json::Value& config = body["generationConfig"];
        // The lookup above creates a null member when there was none; that, or a value of another
        // kind, is replaced by an empty object so that the settings can be added.
        if (!config.is_object())
            config = json::Value::object();
        // A missing cap stays missing here, unlike in `anthropicCall`. The default of 8192
        // therefore counts just when the cap is present but not an integer.
        if (config.contains("maxOutputTokens"))
            fitBudget(config, "maxOutputTokens", budget, 8192);
        config["thinkingConfig"] = {{"thinkingBudget", budget}};
    }
    return std::nullopt;
}

CallPlanner plannerOf(WireShape shape)
{
    switch (shape) {
    case WireShape::anthropicMessages: return anthropicCall;
    case WireShape::openAIResponses: return responsesCall;
    case WireShape::geminiContents: return geminiCall;
    case WireShape::chatCompletions: break;
    }
    return chatCompletionsCall;
}

} // namespace

std::variant<ProviderCall, std::string> planProviderCall(const BuildEnvelope& envelope, const ProviderKeys& keys,
                                                         const ProviderEndpoints& endpoints)
{
    // The planner changes this copy, so the caller's envelope stays as it was read.
    json::Value body = envelope.body;
    ProviderCall call;
    // When a key or address is missing, the half-filled call is dropped and only the sentence is
    // returned.
    if (auto missing = plannerOf(envelope.shape)(envelope, keys, endpoints, call, body))
        return std::move(*missing);
    // Added after the planner has run, because some planners assign the whole header list and
    // would wipe out anything put there earlier.
    call.headers.push_back({"content-type", "application/json"});
    if (envelope.stream)
        call.headers.push_back({"accept", "text/event-stream"});
    call.body = json::dump(body);
    return call;
}

std::string instructionsText(WireShape shape, const json::Value& body)
{
    // A missing key gives an empty text, the same as a value without text.
    const auto part = [&](const char* key) {
        const auto found = body.find(key);
        return found == body.end() ? std::string() : textOf(*found);
    };
    switch (shape) {
    case WireShape::anthropicMessages: return part("system");
    case WireShape::geminiContents: {
        const auto found = body.find("systemInstruction");
        // Gemini wraps its system text in an object with "parts", so one more level is opened
        // before the text is read.
        return found == body.end() || !found->is_object() ? std::string()
                                                          : textOf(found->value("parts", json::Value()));
    }
    case WireShape::openAIResponses:
    case WireShape::chatCompletions: break;
    }
    // Responses may carry instructions both in their own field and as turns in the list. The field
    // comes first, then the turns in their order, joined with nothing between them: "A" in the
    // field and a developer turn "B" give "AB".
    std::string text = part("instructions");
    const auto list = body.find(messagesKey(shape));
    if (list != body.end() && list->is_array()) {
        for (const json::Value& message : *list) {
            // An item that is not an object gets a null role, which matches neither name, so its
            // content is not asked for.
            const auto role = message.is_object() ? message.value("role", json::Value()) : json::Value();
            if (role == "system" || role == "developer")
                text += textOf(message.value("content", json::Value()));
        }
    }
    return text;
}

// Counts turns, not characters or parts: user, assistant, user gives 1. A body without a list
// gives 0.
std::size_t answersSoFar(WireShape shape, const json::Value& body)
{
    const auto list = body.find(messagesKey(shape));
    if (list == body.end() || !list->is_array())
        return 0;
    return static_cast<std::size_t>(std::count_if(list->begin(), list->end(), [](const json::Value& message) {
        if (!message.is_object())
            return false;
        const auto role = message.value("role", json::Value());
        // Gemini calls the model's turns "model", the other shapes "assistant"; both are accepted
        // whatever the shape.
        return role == "assistant" || role == "model";
    }));
}

std::string lastUserText(WireShape shape, const json::Value& body)
{
    const auto list = body.find(messagesKey(shape));
    if (list == body.end() || !list->is_array())
        return {};
    // Searches from the end and stops at the first user turn, even when that turn has no text. A
    // last user turn holding just tool results therefore gives an empty text, not the question
    // before it.
    for (auto message = list->rbegin(); message != list->rend(); ++message) {
        if (!message->is_object() || message->value("role", json::Value()) != "user")
            continue;
        return textOf(shape == WireShape::geminiContents ? message->value("parts", json::Value())
                                                         : message->value("content", json::Value()));
    }
    return {};
}

// The view returned points into `question`, so it is valid just as long as that text lives.
std::optional<std::string_view> routedMessage(std::string_view question)
{
    constexpr std::string_view open = "\"\"\"\n";
    // The roster that follows the message is the application's own text; the message may hold
    // anything, a closing fence included, so the last close is the one that ends it.
    constexpr std::string_view close = "\n\"\"\"\n\nOn the team:\n";
    if (!question.starts_with(dispatcherOpening))
        return std::nullopt;
    // The first opening fence and the last closing one are taken, so fences inside the message
    // stay part of it.
    const auto start = question.find(open);
    const auto end = question.rfind(close);
    // The last check catches a close that overlaps the opening, since both contain the same line
    // break. With the opening at 100 the message starts at 104: a close at 103 gives nothing, one
    // at 104 gives an empty message, and one at 120 gives 16 characters.
    if (start == std::string_view::npos || end == std::string_view::npos || end < start + open.size())
        return std::nullopt;
    return question.substr(start + open.size(), end - start - open.size());
}

} // namespace tarvik::backend
