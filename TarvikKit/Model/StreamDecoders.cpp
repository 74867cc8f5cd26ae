#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikKit/Model/WireJson.hpp"

#include "TarvikPlatform/Json.hpp"

using tarvik::json::Value;
using namespace tarvik::wire;
using E = TarvikStreamEvent;

namespace {

TarvikStopReason anthropicStop(const std::string& reason)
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

TarvikStopReason chatStop(const std::string& reason)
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

std::vector<TarvikStreamEvent> TarvikAnthropicStream::events(std::string_view from) const
{
    std::vector<TarvikStreamEvent> events;
    const auto object = parseObject(from);
    if (!object)
        return events;
    const std::string* type = stringMember(*object, "type");
    if (!type)
        return events;
    if (*type == "content_block_start") {
        const Value* block = objectMember(*object, "content_block");
        if (!block)
            return events;
        const std::string* blockType = stringMember(*block, "type");
        const std::string* id = stringMember(*block, "id");
        const std::string* name = stringMember(*block, "name");
        if (blockType && *blockType == "tool_use" && id && name) {
            const std::int64_t index = integerMember(*object, "index").value_or(0);
            events.push_back({E::ToolBegan{"block:" + std::to_string(index), *id, *name}});
        }
    } else if (*type == "content_block_delta") {
        const Value* delta = objectMember(*object, "delta");
        const std::string* deltaType = delta ? stringMember(*delta, "type") : nullptr;
        if (!deltaType)
            return events;
        if (*deltaType == "text_delta") {
            if (const std::string* text = stringMember(*delta, "text"))
                events.push_back({E::Text{*text}});
        } else if (*deltaType == "thinking_delta") {
            if (const std::string* thinking = stringMember(*delta, "thinking"))
                events.push_back({E::Thinking{*thinking}});
        } else if (*deltaType == "input_json_delta") {
            const std::string* partial = stringMember(*delta, "partial_json");
            const auto index = integerMember(*object, "index");
            if (partial && index)
                events.push_back({E::ToolArguments{"block:" + std::to_string(*index), *partial}});
        }
    } else if (*type == "message_delta") {
        if (const Value* delta = objectMember(*object, "delta"))
            if (const std::string* reason = stringMember(*delta, "stop_reason"))
                events.push_back({E::Finished{anthropicStop(*reason)}});
        if (const Value* usage = objectMember(*object, "usage"))
            events.push_back({E::Usage{integerMember(*usage, "input_tokens"), integerMember(*usage, "output_tokens")}});
    }
    return events;
}

std::vector<TarvikStreamEvent> TarvikOpenAIStream::events(std::string_view from) const
{
    std::vector<TarvikStreamEvent> events;
    const auto object = parseObject(from);
    if (!object)
        return events;
    if (const Value* usage = objectMember(*object, "usage"))
        events.push_back({E::Usage{integerMember(*usage, "prompt_tokens"), integerMember(*usage, "completion_tokens")}});
    const Value* choices = objectArrayMember(*object, "choices");
    if (!choices || choices->empty())
        return events;
    const Value& choice = choices->front();
    static const Value emptyObject = Value::object();
    const Value* deltaFound = objectMember(choice, "delta");
    const Value& delta = deltaFound ? *deltaFound : emptyObject;
    if (const std::string* content = stringMember(delta, "content"); content && !content->empty())
        events.push_back({E::Text{*content}});
    if (const Value* calls = objectArrayMember(delta, "tool_calls")) {
        for (const Value& call : *calls) {
            const std::string key = "index:" + std::to_string(integerMember(call, "index").value_or(0));
            const Value* functionFound = objectMember(call, "function");
            const Value& function = functionFound ? *functionFound : emptyObject;
            if (const std::string* name = stringMember(function, "name"); name && !name->empty()) {
                const std::string* id = stringMember(call, "id");
                events.push_back({E::ToolBegan{key, id ? *id : key, *name}});
            }
            if (const std::string* arguments = stringMember(function, "arguments"); arguments && !arguments->empty())
                events.push_back({E::ToolArguments{key, *arguments}});
        }
    }
    if (const std::string* reason = stringMember(choice, "finish_reason"))
        events.push_back({E::Finished{chatStop(*reason)}});
    return events;
}

std::vector<TarvikStreamEvent> TarvikGeminiStream::events(std::string_view from) const
{
    std::vector<TarvikStreamEvent> events;
    const auto object = parseObject(from);
    if (!object)
        return events;
    const Value* candidates = objectArrayMember(*object, "candidates");
    if (!candidates || candidates->empty())
        return events;
    const Value& candidate = candidates->front();
    const Value* content = objectMember(candidate, "content");
    if (const Value* parts = content ? objectArrayMember(*content, "parts") : nullptr) {
        for (std::size_t i = 0; i < parts->size(); ++i) {
            const Value& part = (*parts)[i];
            if (const std::string* text = stringMember(part, "text"); text && !text->empty())
                events.push_back({E::Text{*text}});
            const Value* call = objectMember(part, "functionCall");
            const std::string* name = call ? stringMember(*call, "name") : nullptr;
            if (!name)
                continue;
            const std::string key = *name + "#" + std::to_string(i);
            const Value* args = member(*call, "args");
            events.push_back({E::ToolBegan{key, key, *name}});
            events.push_back({E::ToolArguments{key, args ? compact(*args) : "{}"}});
            events.push_back({E::ToolEnded{key}});
        }
    }
    if (const Value* usage = objectMember(*object, "usageMetadata"))
        events.push_back(
            {E::Usage{integerMember(*usage, "promptTokenCount"), integerMember(*usage, "candidatesTokenCount")}});
    if (const std::string* reason = stringMember(candidate, "finishReason"))
        events.push_back({E::Finished{*reason == "STOP" ? TarvikStopReason::finished : TarvikStopReason::unknown}});
    return events;
}
