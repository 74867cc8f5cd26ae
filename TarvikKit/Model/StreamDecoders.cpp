#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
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
    thread_local simdjson::dom::parser parser;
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
    const auto written = tarvik::json::Value::parse(simdjson::minify(value), nullptr, false);
    return written.is_discarded() ? "{}" : tarvik::wire::compact(written);
}

TarvikStopReason anthropicStop(std::string_view reason)
{
    if (reason == "end_turn" || reason == "stop_sequence")
        return TarvikStopReason::finished;
    if (reason == "tool_use")
        return TarvikStopReason::toolUse;
    if (reason == "max_tokens")
        return TarvikStopReason::lengthCapped;
    if (reason == "refusal")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

TarvikStopReason chatStop(std::string_view reason)
{
    if (reason == "stop")
        return TarvikStopReason::finished;
    if (reason == "tool_calls" || reason == "function_call")
        return TarvikStopReason::toolUse;
    if (reason == "length")
        return TarvikStopReason::lengthCapped;
    if (reason == "content_filter")
        return TarvikStopReason::refused;
    return TarvikStopReason::unknown;
}

} // namespace

void TarvikAnthropicStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [type, index, block, delta, usage] = members<5>(parsedObject(from),
                                                               {"type", "index", "content_block", "delta", "usage"});
    const auto eventType = asString(type);
    if (eventType == "content_block_start") {
        const auto [blockType, id, name] = members<3>(asObject(block), {"type", "id", "name"});
        if (asString(blockType) == "tool_use" && asString(id) && asString(name))
            into.push_back({E::ToolBegan{"block:" + std::to_string(asInteger(index).value_or(0)),
                                         std::string(*asString(id)), std::string(*asString(name))}});
    } else if (eventType == "content_block_delta") {
        const auto [deltaType, text, thinking, partial] = members<4>(asObject(delta),
                                                                     {"type", "text", "thinking", "partial_json"});
        const auto kind = asString(deltaType);
        if (kind == "text_delta" && asString(text))
            into.push_back({E::Text{std::string(*asString(text))}});
        else if (kind == "thinking_delta" && asString(thinking))
            into.push_back({E::Thinking{std::string(*asString(thinking))}});
        else if (kind == "input_json_delta" && asString(partial) && asInteger(index))
            into.push_back(
                {E::ToolArguments{"block:" + std::to_string(*asInteger(index)), std::string(*asString(partial))}});
    } else if (eventType == "message_delta") {
        if (const auto reason = asString(members<1>(asObject(delta), {"stop_reason"})[0]))
            into.push_back({E::Finished{anthropicStop(*reason)}});
        if (asObject(usage)) {
            const auto [input, output] = members<2>(usage, {"input_tokens", "output_tokens"});
            into.push_back({E::Usage{asInteger(input), asInteger(output)}});
        }
    }
}

void TarvikOpenAIStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [usage, choices] = members<2>(parsedObject(from), {"usage", "choices"});
    if (asObject(usage)) {
        const auto [input, output] = members<2>(usage, {"prompt_tokens", "completion_tokens"});
        into.push_back({E::Usage{asInteger(input), asInteger(output)}});
    }
    const auto choice = first(asObjectArray(choices));
    if (!choice)
        return;
    const auto [delta, finishReason] = members<2>(choice, {"delta", "finish_reason"});
    // A delta or function that is missing or no object has no members, as an empty one would.
    const auto [content, calls] = members<2>(delta, {"content", "tool_calls"});
    if (const auto text = asString(content); text && !text->empty())
        into.push_back({E::Text{std::string(*text)}});
    if (const auto callList = asObjectArray(calls)) {
        for (const element call : *callList) {
            const auto [index, id, function] = members<3>(call, {"index", "id", "function"});
            const auto [name, arguments] = members<2>(function, {"name", "arguments"});
            const std::string key = "index:" + std::to_string(asInteger(index).value_or(0));
            if (const auto tool = asString(name); tool && !tool->empty()) {
                const auto callID = asString(id);
                into.push_back({E::ToolBegan{key, callID ? std::string(*callID) : key, std::string(*tool)}});
            }
            if (const auto fragment = asString(arguments); fragment && !fragment->empty())
                into.push_back({E::ToolArguments{key, std::string(*fragment)}});
        }
    }
    if (const auto reason = asString(finishReason))
        into.push_back({E::Finished{chatStop(*reason)}});
}

void TarvikGeminiStream::events(std::string_view from, std::vector<TarvikStreamEvent>& into) const
{
    const auto [candidates, usage] = members<2>(parsedObject(from), {"candidates", "usageMetadata"});
    const auto candidate = first(asObjectArray(candidates));
    if (!candidate)
        return;
    const auto [content, finishReason] = members<2>(candidate, {"content", "finishReason"});
    if (const auto parts = asObjectArray(members<1>(content, {"parts"})[0])) {
        std::size_t position = 0;
        for (const element part : *parts) {
            const auto [text, call] = members<2>(part, {"text", "functionCall"});
            if (const auto piece = asString(text); piece && !piece->empty())
                into.push_back({E::Text{std::string(*piece)}});
            const auto [name, args] = members<2>(asObject(call), {"name", "args"});
            if (const auto tool = asString(name)) {
                const std::string key = std::string(*tool) + "#" + std::to_string(position);
                into.push_back({E::ToolBegan{key, key, std::string(*tool)}});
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
    if (const auto reason = asString(finishReason))
        into.push_back({E::Finished{*reason == "STOP" ? TarvikStopReason::finished : TarvikStopReason::unknown}});
}
