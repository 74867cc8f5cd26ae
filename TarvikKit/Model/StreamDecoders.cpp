#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAICompatibleAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesAdapter.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/WireJson.hpp"

#include "TarvikPlatform/Json.hpp"

#include <simdjson.h>

#include <array>

using E = TarvikStreamEvent;
using simdjson::dom::element;

// A stream brings thousands of small payloads a second, of which a decoder reads a few fields.
// simdjson parses one into a reused flat tape (validating all of it, as the answer's JSON must
// be valid as a whole) without building a tree of allocated values.
namespace {

// The payload as a parsed object, or nothing when it is not JSON or not an object. The object
// lives in this thread's parser until the thread's next payload.
std::optional<element> parsedObject(std::string_view payload)
{
    // No deeper than the other JSON reader goes, so that what is read here can be written again.
    thread_local simdjson::dom::parser parser = [] {
        simdjson::dom::parser made;
        if (made.allocate(simdjson::SIMDJSON_PADDING, tarvik::json::maximumDepth))
            throw std::bad_alloc();
        return made;
    }();
    // The other JSON reader of the wire code skips a byte order mark; keep payloads read alike.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (payload.starts_with(byteOrderMark))
        payload.remove_prefix(byteOrderMark.size());
    element root;
    if (parser.parse(payload.data(), payload.size()).get(root) || !root.is_object())
        return std::nullopt;
    return root;
}

// The members named by `keys` of an object, in the order of `keys`, each found in one pass over
// the object; a repeated key counts with its last value, as the wire code's other JSON reader
// takes it. Nothing for a name the object lacks or a value that is no object.
template <std::size_t count>
std::array<std::optional<element>, count> members(std::optional<element> value,
                                                  const std::array<std::string_view, count>& keys)
{
    std::array<std::optional<element>, count> found;
    simdjson::dom::object object;
    if (!value || value->get(object))
        return found;
    // Member names are a few letters long, so a plain loop beats a call to memcmp; names that
    // differ mostly differ in length or at an end, so those are looked at first.
    const auto named = [](std::string_view name, std::string_view key) {
        if (name.size() != key.size() || name.empty() || name.front() != key.front() || name.back() != key.back())
            return false;
        for (std::size_t i = 1; i + 1 < name.size(); ++i)
            if (name[i] != key[i])
                return false;
        return true;
    };
    for (const simdjson::dom::key_value_pair field : object)
        for (std::size_t i = 0; i < count; ++i)
            if (named(field.key, keys[i]))
                found[i] = field.value;
    return found;
}

std::optional<std::string_view> asString(std::optional<element> value)
{
    std::string_view text;
    if (!value || value->get(text))
        return std::nullopt;
    return text;
}

std::optional<element> asObject(std::optional<element> value)
{
    return value && value->is_object() ? value : std::nullopt;
}

// An array whose every element is an object (possibly empty).
std::optional<simdjson::dom::array> asObjectArray(std::optional<element> value)
{
    simdjson::dom::array array;
    if (!value || value->get(array))
        return std::nullopt;
    for (const element item : array)
        if (!item.is_object())
            return std::nullopt;
    return array;
}

bool isTrue(std::optional<element> value)
{
    bool flag = false;
    return value && !value->get(flag) && flag;
}

std::optional<std::int64_t> asInteger(std::optional<element> value)
{
    std::int64_t number = 0;
    if (!value || value->get(number))
        return std::nullopt;
    return number;
}

std::optional<element> first(std::optional<simdjson::dom::array> array)
{
    if (!array || array->size() == 0)
        return std::nullopt;
    return *array->begin();
}

// The value written compactly by the wire code's own writer, so arguments read here look as
// they do when the whole answer is read at once.
std::string compact(element value)
{
    const auto written = tarvik::json::parseOrNothing(simdjson::minify(value));
    return written ? tarvik::wire::compact(*written) : "{}";
}

// The failure an error reported inside a stream stands for, read by the provider's adapter as
// it reads an unsuccessful answer of the same status, so that both paths fail alike.
E::Failed failure(const TarvikProviderAdapter& adapter, std::int64_t status, std::optional<std::string_view> message,
                  std::string_view otherwise)
{
    const tarvik::json::Value body = {{"error", {{"message", std::string(message.value_or(otherwise))}}}};
    return {adapter.failure(status, tarvik::wire::compact(body)), std::string(message.value_or(""))};
}

// The text of a finished Responses answer: its "output_text" when that is not empty, else the texts
// of its output's content parts joined; empty when an output item is no object.
std::string outputText(std::optional<element> response)
{
    const auto [whole, output] = members<2>(asObject(response), {"output_text", "output"});
    if (const auto text = asString(whole); text && !text->empty())
        return std::string(*text);
    const auto items = asObjectArray(output);
    if (!items)
        return {};
    std::string joined;
    for (const element item : *items) {
        simdjson::dom::array parts;
        if (const auto content = members<1>(item, {"content"})[0]; !content || content->get(parts))
            continue;
        for (const element part : parts)
            if (const auto text = asString(members<1>(part, {"text"})[0]))
                joined += *text;
    }
    return joined;
}

std::string keyed(std::string_view prefix, std::int64_t index)
{
    std::string key(prefix);
    key += std::to_string(index);
    return key;
}

} // namespace

void TarvikAnthropicStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [type, index, block, delta, usage, message, error] = members<7>(
        parsedObject(from), {"type", "index", "content_block", "delta", "usage", "message", "error"});
    const auto eventType = asString(type);
    if (eventType == "error") {
        static const TarvikAnthropicAdapter adapter("");
        const auto [errorType, text] = members<2>(asObject(error), {"type", "message"});
        into.push_back({failure(adapter, TarvikAnthropicAdapter::statusOfErrorType(asString(errorType).value_or("")),
                                asString(text), "the stream reported an error")});
        return;
    }
    // The members say what an event carries: a block's start, a change, counts. The event's own
    // type is needed only for the end and for errors.
    const std::string key = keyed("block:", asInteger(index).value_or(0));
    const auto [blockType, id, name, data] = members<4>(asObject(block), {"type", "id", "name", "data"});
    if (asString(blockType) == "tool_use" && asString(name)) {
        const auto callID = asString(id);
        into.push_back({E::ToolBegan{key, callID ? std::string(*callID) : key, std::string(*asString(name))}});
    } else if (asString(blockType) == "redacted_thinking" && asString(data)) {
        into.push_back({E::ThinkingRedacted{std::string(*asString(data))}});
    }
    const auto [deltaType, text, thinking, signature, partial, stopReason] = members<6>(
        asObject(delta), {"type", "text", "thinking", "signature", "partial_json", "stop_reason"});
    const auto kind = asString(deltaType);
    if (kind == "text_delta" && asString(text))
        into.push_back({E::Text{std::string(*asString(text))}});
    else if (kind == "thinking_delta" && asString(thinking))
        into.push_back({E::Thinking{std::string(*asString(thinking))}});
    else if (kind == "signature_delta" && asString(signature))
        into.push_back({E::ThinkingSigned{std::string(*asString(signature))}});
    else if (kind == "input_json_delta" && asString(partial) && asInteger(index))
        into.push_back({E::ToolArguments{key, std::string(*asString(partial))}});
    if (const auto reason = asString(stopReason))
        into.push_back({E::Finished{TarvikAnthropicAdapter::stopReason(*reason)}});
    // The input count comes with the message's start; the output count grows until its end, and
    // a count given at the top level replaces the message's.
    const auto started = asObject(members<1>(asObject(message), {"usage"})[0]);
    if (started || asObject(usage)) {
        const auto [startInput, startOutput,
                    startCached] = members<3>(started, {"input_tokens", "output_tokens", "cache_read_input_tokens"});
        const auto [input, output, cached] = members<3>(asObject(usage),
                                                        {"input_tokens", "output_tokens", "cache_read_input_tokens"});
        const auto inputCount = asInteger(input) ? asInteger(input) : asInteger(startInput);
        const auto outputCount = asInteger(output) ? asInteger(output) : asInteger(startOutput);
        const auto cachedCount = asInteger(cached) ? asInteger(cached) : asInteger(startCached);
        if (asObject(usage) || inputCount || outputCount)
            into.push_back({E::Usage{inputCount, outputCount, cachedCount}});
    }
    if (eventType == "message_stop")
        into.push_back({E::Ended{}});
}

void TarvikOpenAIStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [usage, choices, error] = members<3>(parsedObject(from), {"usage", "choices", "error"});
    if (asObject(usage)) {
        const auto [input, output] = members<2>(usage, {"prompt_tokens", "completion_tokens"});
        into.push_back({E::Usage{asInteger(input), asInteger(output)}});
    }
    if (asObject(error)) {
        static const TarvikOpenAICompatibleAdapter adapter = TarvikOpenAICompatibleAdapter::openAI();
        const auto text = asString(members<1>(error, {"message"})[0]);
        into.push_back({failure(adapter, 500, text, "the stream reported an error")});
        return;
    }
    const auto choiceList = asObjectArray(choices);
    if (!choiceList)
        return;
    bool finished = false;
    for (const element choice : *choiceList) {
        const auto [delta, finishReason] = members<2>(choice, {"delta", "finish_reason"});
        // A delta or function that is missing or no object has no members, as an empty one would.
        const auto [content, reasoning, calls] = members<3>(delta, {"content", "reasoning_content", "tool_calls"});
        if (const auto text = asString(content); text && !text->empty())
            into.push_back({E::Text{std::string(*text)}});
        // The thinking of the models that show it (Moonshot's, DeepSeek's) comes beside the text.
        if (const auto text = asString(reasoning); text && !text->empty())
            into.push_back({E::Thinking{std::string(*text)}});
        if (const auto callList = asObjectArray(calls)) {
            for (const element call : *callList) {
                const auto [index, id, function] = members<3>(call, {"index", "id", "function"});
                const auto [name, arguments] = members<2>(function, {"name", "arguments"});
                const std::string key = keyed("index:", asInteger(index).value_or(0));
                if (const auto tool = asString(name); tool && !tool->empty()) {
                    const auto callID = asString(id);
                    into.push_back({E::ToolBegan{key, callID ? std::string(*callID) : key, std::string(*tool)}});
                }
                if (const auto fragment = asString(arguments); fragment && !fragment->empty())
                    into.push_back({E::ToolArguments{key, std::string(*fragment)}});
            }
        }
        // A finish reason ends the answer; what may follow it (the usage, "[DONE]") adds nothing to it.
        if (const auto reason = asString(finishReason); reason && !finished) {
            into.push_back({E::Finished{TarvikOpenAICompatibleAdapter::stopReason(*reason)}});
            into.push_back({E::Ended{}});
            finished = true;
        }
    }
}

void TarvikGeminiStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [candidates, usage, error] = members<3>(parsedObject(from), {"candidates", "usageMetadata", "error"});
    if (asObject(error)) {
        static const TarvikGeminiAdapter adapter("");
        const auto [code, text] = members<2>(error, {"code", "message"});
        into.push_back(
            {failure(adapter, asInteger(code).value_or(500), asString(text), "the stream reported an error")});
        return;
    }
    const auto candidate = first(asObjectArray(candidates));
    if (!candidate)
        return;
    const auto [content, finishReason] = members<2>(candidate, {"content", "finishReason"});
    if (const auto parts = asObjectArray(members<1>(content, {"parts"})[0])) {
        std::size_t position = 0;
        for (const element part : *parts) {
            const auto [text, thought, call, signature] = members<4>(
                part, {"text", "thought", "functionCall", TarvikGeminiAdapter::signatureKey});
            if (const auto piece = asString(text); piece && !piece->empty())
                into.push_back(isTrue(thought) ? TarvikStreamEvent{E::Thinking{std::string(*piece)}}
                                               : TarvikStreamEvent{E::Text{std::string(*piece)}});
            const auto [name, args] = members<2>(asObject(call), {"name", "args"});
            if (const auto tool = asString(name)) {
                const std::string key = std::string(*tool) + "#" + std::to_string(position);
                into.push_back(
                    {E::ToolBegan{key, key, std::string(*tool), std::string(asString(signature).value_or(""))}});
                into.push_back({E::ToolArguments{key, args ? compact(*args) : "{}"}});
                into.push_back({E::ToolEnded{key}});
            }
            ++position;
        }
    }
    if (asObject(usage)) {
        const auto [input, output] = members<2>(usage, {"promptTokenCount", "candidatesTokenCount"});
        into.push_back({E::Usage{asInteger(input), asInteger(output)}});
    }
    if (const auto reason = asString(finishReason)) {
        into.push_back({E::Finished{TarvikGeminiAdapter::stopReason(*reason)}});
        into.push_back({E::Ended{}});
    }
}

void TarvikOpenAIResponsesStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [type, delta, outputIndex, item, response, code, message, arguments] = members<8>(
        parsedObject(from), {"type", "delta", "output_index", "item", "response", "code", "message", "arguments"});
    const auto eventType = asString(type);
    if (!eventType)
        return;
    // Fragments name their call by its place in the output; without it no call is named.
    const auto place = asInteger(outputIndex);
    const std::string key = keyed("output:", place.value_or(0));
    static const TarvikOpenAIResponsesAdapter adapter = TarvikOpenAIResponsesAdapter::openAI();
    const auto statusOf = [](std::optional<std::string_view> errorCode) {
        return errorCode == "rate_limit_exceeded" ? 429 : 500;
    };
    if (*eventType == "response.output_text.delta") {
        if (const auto text = asString(delta))
            into.push_back({E::Text{std::string(*text)}});
    } else if (*eventType == "response.reasoning_summary_text.delta" || *eventType == "response.reasoning_text.delta") {
        if (const auto text = asString(delta))
            into.push_back({E::Thinking{std::string(*text)}});
    } else if (*eventType == "response.output_item.added") {
        const auto [itemType, callID, name] = members<3>(asObject(item), {"type", "call_id", "name"});
        if (asString(itemType) == "function_call" && asString(name) && place)
            into.push_back({E::ToolBegan{key, asString(callID) ? std::string(*asString(callID)) : key,
                                         std::string(*asString(name))}});
    } else if (*eventType == "response.function_call_arguments.delta") {
        if (asString(delta) && place)
            into.push_back({E::ToolArguments{key, std::string(*asString(delta))}});
    } else if (*eventType == "response.function_call_arguments.done") {
        if (place)
            into.push_back({E::ToolEnded{key, std::string(asString(arguments).value_or(""))}});
    } else if (*eventType == "response.completed" || *eventType == "response.incomplete") {
        const auto [status, details, usage] = members<3>(asObject(response), {"status", "incomplete_details", "usage"});
        if (asObject(usage)) {
            const auto [input, output] = members<2>(usage, {"input_tokens", "output_tokens"});
            into.push_back({E::Usage{asInteger(input), asInteger(output)}});
        }
        const auto reason = asString(members<1>(asObject(details), {"reason"})[0]);
        into.push_back({E::Finished{
            TarvikOpenAIResponsesAdapter::stopReason(asString(status).value_or(""), reason.value_or(""))}});
        into.push_back({E::Ended{outputText(response)}});
    } else if (*eventType == "response.failed") {
        const auto [errorCode, text] = members<2>(members<1>(asObject(response), {"error"})[0], {"code", "message"});
        into.push_back({failure(adapter, statusOf(asString(errorCode)), asString(text), "the response failed")});
    } else if (*eventType == "error") {
        into.push_back({failure(adapter, statusOf(asString(code)), asString(message), "the stream reported an error")});
    }
}
