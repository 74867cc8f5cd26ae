#include "TarvikMacApp/Pipeline/Shape.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikKit/Model/StreamDecoder.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Json.hpp"

namespace TarvikMacChatRun {

namespace {

using tarvik::json::Value;
using tarvik::wire::arrayMember;
using tarvik::wire::integerMember;
using tarvik::wire::member;
using tarvik::wire::objectMember;
using tarvik::wire::stringMember;

Value shapeTextPart(std::string_view text)
{
    Value part = Value::object();
    part["text"] = text;
    return part;
}

// The "text" of every Gemini part under candidates[].content.parts, thought parts left out.
std::string shapeGeminiText(const Value& answer)
{
    std::string text;
    const Value* candidates = arrayMember(answer, "candidates");
    if (!candidates)
        return text;
    for (const Value& candidate : *candidates) {
        const Value* content = objectMember(candidate, "content");
        const Value* parts = content ? arrayMember(*content, "parts") : nullptr;
        if (!parts)
            continue;
        for (const Value& part : *parts) {
            const Value* thought = member(part, "thought");
            if (thought && thought->is_boolean() && thought->get<bool>())
                continue;
            if (const std::string* piece = stringMember(part, "text"))
                text += *piece;
        }
    }
    return text;
}

// Every string "text" of the elements of the array `key`.
std::string shapeTextsIn(const Value& object, std::string_view key)
{
    std::string text;
    if (const Value* elements = arrayMember(object, key))
        for (const Value& element : *elements)
            if (const std::string* piece = stringMember(element, "text"))
                text += *piece;
    return text;
}

} // namespace

Shape::Shape(std::string_view model) : m_kind(tarvik::wire::shapeOf(model))
{}

Value Shape::body(std::string_view model, std::string_view system, const std::vector<TarvikLinkTurn>& turns) const
{
    const auto roleOf = [this](const TarvikLinkTurn& turn) -> std::string {
        if (turn.author == TarvikLinkTurn::Author::person)
            return "user";
        return m_kind == Kind::geminiContents ? "model" : "assistant";
    };
    Value body = Value::object();
    Value messages = Value::array();
    switch (m_kind) {
    case Kind::anthropicMessages:
        for (const TarvikLinkTurn& turn : turns)
            messages.push_back(Value{{"role", roleOf(turn)}, {"content", turn.forModel()}});
        body["model"] = model;
        body["max_tokens"] = 4096;
        body["system"] = system;
        body["messages"] = std::move(messages);
        body["stream"] = true;
        break;
    case Kind::chatCompletions:
        messages.push_back(Value{{"role", "system"}, {"content", system}});
        for (const TarvikLinkTurn& turn : turns)
            messages.push_back(Value{{"role", roleOf(turn)}, {"content", turn.forModel()}});
        body["model"] = model;
        body["messages"] = std::move(messages);
        body["stream"] = true;
        body["stream_options"] = Value{{"include_usage", true}};
        break;
    case Kind::openAIResponses:
        for (const TarvikLinkTurn& turn : turns) {
            Value part{{"type", "input_text"}, {"text", turn.forModel()}};
            messages.push_back(Value{{"role", roleOf(turn)}, {"content", Value::array({std::move(part)})}});
        }
        body["model"] = model;
        body["instructions"] = system;
        body["input"] = std::move(messages);
        body["stream"] = true;
        break;
    case Kind::geminiContents:
        for (const TarvikLinkTurn& turn : turns)
            messages.push_back(
                Value{{"role", roleOf(turn)}, {"parts", Value::array({shapeTextPart(turn.forModel())})}});
        body["systemInstruction"] = Value{{"parts", Value::array({shapeTextPart(system)})}};
        body["contents"] = std::move(messages);
        break;
    }
    return body;
}

std::string Shape::text(const Value& answer) const
{
    switch (m_kind) {
    case Kind::anthropicMessages: return shapeTextsIn(answer, "content");
    case Kind::chatCompletions: {
        std::string text;
        if (const Value* choices = arrayMember(answer, "choices"))
            for (const Value& choice : *choices)
                if (const Value* message = objectMember(choice, "message"))
                    if (const std::string* piece = stringMember(*message, "content"))
                        text += *piece;
        return text;
    }
    case Kind::openAIResponses: {
        if (const std::string* whole = stringMember(answer, "output_text"); whole && !whole->empty())
            return *whole;
        std::string text;
        if (const Value* items = arrayMember(answer, "output"))
            for (const Value& item : *items) {
                const std::string* type = stringMember(item, "type");
                if (type && *type == "reasoning")
                    continue;
                text += shapeTextsIn(item, "content");
            }
        return text;
    }
    case Kind::geminiContents: return shapeGeminiText(answer);
    }
    return {};
}

std::optional<std::pair<std::int64_t, std::int64_t>> Shape::usage(const Value& answer) const
{
    const bool gemini = m_kind == Kind::geminiContents;
    const Value* usage = objectMember(answer, gemini ? "usageMetadata" : "usage");
    if (!usage)
        return std::nullopt;
    std::string_view inputKey = "input_tokens";
    std::string_view outputKey = "output_tokens";
    if (m_kind == Kind::chatCompletions) {
        inputKey = "prompt_tokens";
        outputKey = "completion_tokens";
    } else if (gemini) {
        inputKey = "promptTokenCount";
        outputKey = "candidatesTokenCount";
    }
    const auto input = integerMember(*usage, inputKey);
    const auto output = integerMember(*usage, outputKey);
    if (!input || !output)
        return std::nullopt;
    return std::pair{*input, *output};
}

Shape::Delta Shape::delta(const Value& event) const
{
    Delta delta;
    for (const TarvikStreamEvent& read : tarvik::wire::decoderOf(m_kind).events(tarvik::json::dump(event))) {
        if (const auto* text = std::get_if<TarvikStreamEvent::Text>(&read.value)) {
            delta.text = delta.text.value_or("") + text->text;
        } else if (const auto* usage = std::get_if<TarvikStreamEvent::Usage>(&read.value)) {
            if (usage->input)
                delta.input = usage->input;
            if (usage->output)
                delta.output = usage->output;
        }
    }
    return delta;
}

} // namespace TarvikMacChatRun
