/*
 * Writes the JSON body of a model request in one of four wire shapes. The public entry picks a
 * builder by shape; each builder walks the messages in order, turns text, tool calls and tool
 * results into that format's entries, and adds the system text, output cap and tools. All but the
 * Gemini builder also write reasoning settings according to the options. For Anthropic the
 * thinking budget is settled before the messages, because it can decide whether earlier thinking
 * blocks are sent back.
 */
#include "TarvikKit/Model/RequestWriter.hpp"

#include "TarvikKit/Model/AnthropicAdapter.hpp"
#include "TarvikKit/Model/Effort.hpp"
#include "TarvikKit/Model/GeminiAdapter.hpp"
#include "TarvikKit/Model/ModelRequest.hpp"
#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <map>

namespace tarvik::wire {

namespace {

using json::Value;

// Anthropic requires an output cap; a turn without one gets this.
constexpr std::int64_t anthropicDefaultCap = 4096;

Value toolDeclaration(const TarvikToolSchema& tool, std::string_view schemaKey)
{
    return {{"name", tool.name}, {"description", tool.summary}, {schemaKey, schemaObject(tool.parametersJSON)}};
}

// A photo as Anthropic's image block.
Value imageBlock(const TarvikModelMessage::Image& image)
{
    return {{"type", "image"},
            {"source", {{"type", "base64"}, {"media_type", image.mediaType}, {"data", image.base64}}}};
}

// The effort as the OpenAI formats take it: the sender's own word, or the table's reading of a label.
std::string reasoningEffort(const std::string& effort, const BodyOptions& options)
{
    return options.effortVerbatim ? effort : std::string(effortOf(effort).reasoning);
}

// ---- Anthropic Messages

// The message's thinking blocks; the reasoning another provider left in the conversation is not
// for this one.
std::vector<Value> thinkingBlocks(const TarvikModelMessage& message)
{
    // Each stored block is JSON text and is parsed anew. Text that is not an object, or whose type
    // is missing or not a thinking type, is skipped; the rest keep their order.
    std::vector<Value> blocks;
    for (const std::string& block : message.reasoningBlocks)
        if (auto object = parseObject(block))
            if (const std::string* type = stringMember(*object, "type");
                type && TarvikAnthropicAdapter::isThinkingBlock(*type))
                blocks.push_back(std::move(*object));
    return blocks;
}

// Gives the content as a bare string when textPlain is set and there is nothing to send but text,
// otherwise as an array of blocks in a fixed order: thinking, images, text, calls, results.
Value anthropicMessage(const TarvikModelMessage& message, bool withReasoning, bool textPlain)
{
    const char* role = message.role == TarvikRole::assistant ? "assistant" : "user";
    if (textPlain && message.toolCalls.empty() && message.toolResults.empty() && message.images.empty() &&
        (!withReasoning || thinkingBlocks(message).empty()))
        return {{"role", role}, {"content", message.text}};
    Value content = Value::array();
    if (withReasoning)
        for (Value& block : thinkingBlocks(message))
            content.push_back(std::move(block));
    for (const TarvikModelMessage::Image& image : message.images)
        content.push_back(imageBlock(image));
    // Anthropic rejects empty text blocks, so a turn made only of tool calls must not get one.
    if (!message.text.empty())
        content.push_back({{"type", "text"}, {"text", message.text}});
    // Anthropic takes the input as a JSON object, so the stored argument text is converted; the
    // OpenAI builders send the same text as a string.
    for (const TarvikModelMessage::Call& call : message.toolCalls)
        content.push_back({{"type", "tool_use"},
                           {"id", call.id},
                           {"name", call.tool},
                           {"input", argumentsObject(call.argumentsJSON)}});
    for (const TarvikModelMessage::Result& result : message.toolResults)
        content.push_back({{"type", "tool_result"},
                           {"tool_use_id", result.callID},
                           {"content", result.content},
                           {"is_error", result.isError}});
    return {{"role", role}, {"content", std::move(content)}};
}

// With thinking on, Anthropic wants the budget below max_tokens (and leaves the rest for the
// answer), and wants a tool-calling assistant turn that is being answered to start with the
// thinking blocks it came with. Where either cannot be met the request goes without thinking.
std::optional<std::int64_t> thinkingBudget(const TarvikModelRequest& request)
{
    if (!request.model.effort)
        return std::nullopt;
    // Half the output cap is the upper bound, so at least as much is left for the answer as
    // thinking may use. Without a cap, 4096 / 2 allows at most 2048; a cap of 10000 allows at most
    // 5000.
    const std::int64_t budget = std::min(effortOf(*request.model.effort).thinkingBudget,
                                         request.maxOutputTokens.value_or(anthropicDefaultCap) / 2);
    // A small cap can push the half below the minimum; thinking is then left out rather than
    // raised to it.
    if (budget < TarvikAnthropicAdapter::minimumThinkingBudget)
        return std::nullopt;
    // Searching from the end finds the latest assistant turn even when the user message with its
    // tool results follows it.
    const auto lastAssistant = std::find_if(
        request.messages.rbegin(), request.messages.rend(),
        [](const TarvikModelMessage& m) { return m.role == TarvikRole::assistant; });
    // If that turn made calls but has no usable thinking blocks, for instance because another
    // provider wrote it, the whole request goes without thinking. A conversation without an
    // assistant turn passes this check.
    if (lastAssistant != request.messages.rend() && !lastAssistant->toolCalls.empty() &&
        thinkingBlocks(*lastAssistant).empty())
        return std::nullopt;
    return budget;
}

Value thinkingAskedFor(const BodyOptions::Thinking& thinking)
{
    if (thinking.budgetTokens)
        return {{"type", "enabled"}, {"budget_tokens", *thinking.budgetTokens}, {"display", "summarized"}};
    return {{"type", "adaptive"}, {"display", "summarized"}};
}

Value anthropicBody(const TarvikModelRequest& request, const BodyOptions& options)
{
    // A budget is worked out only when the effort belongs in the body, is not sent word for word,
    // and no explicit thinking was asked for. Otherwise it stays empty, so it cannot compete with
    // options.thinking further down.
    const bool budgetFromEffort = options.effortInBody && !options.effortVerbatim && !options.thinking;
    const auto thinking = budgetFromEffort ? thinkingBudget(request) : std::nullopt;
    // The build function switches thinking on whenever the turn names an effort.
    const bool withReasoning = options.thinking       ? true
                               : options.effortInBody ? thinking.has_value()
                                                      : request.model.effort.has_value();
    // One decision covers the whole conversation: thinking blocks are either offered for every
    // message or held back from every message.
    Value messages = Value::array();
    for (const TarvikModelMessage& message : request.messages)
        messages.push_back(anthropicMessage(message, withReasoning, options.textTurnsPlain));
    Value body = {{"model", request.model.model},
                  {"max_tokens", request.maxOutputTokens.value_or(anthropicDefaultCap)},
                  {"messages", std::move(messages)}};
    // The cached form needs a block, because cache_control is a member of a block and a bare
    // string cannot hold it. Empty system text leaves the member out.
    if (const std::string system = request.systemText(); !system.empty())
        body["system"] = options.systemCached
                             ? Value::array(
                                   {{{"type", "text"}, {"text", system}, {"cache_control", {{"type", "ephemeral"}}}}})
                             : Value(system);
    if (!request.tools.empty()) {
        Value tools = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            tools.push_back(toolDeclaration(tool, "input_schema"));
        body["tools"] = std::move(tools);
    }
    if (options.thinking)
        body["thinking"] = thinkingAskedFor(*options.thinking);
    else if (thinking)
        body["thinking"] = {{"type", "enabled"}, {"budget_tokens", *thinking}};
    if (options.effortInBody && options.effortVerbatim && request.model.effort)
        body["output_config"] = {{"effort", *request.model.effort}};
    return body;
}

// ---- OpenAI chat completions

Value chatCompletionsBody(const TarvikModelRequest& request, const BodyOptions& options)
{
    Value messages = Value::array();
    if (const std::string system = request.systemText(); !system.empty())
        messages.push_back({{"role", "system"}, {"content", system}});
    for (const TarvikModelMessage& message : request.messages) {
        // This format wants each tool result as a message of its own, so one message can become
        // several: two results and a text give two tool messages, then one with the text. Results
        // go first so that they directly follow the assistant turn whose calls they answer.
        for (const TarvikModelMessage::Result& result : message.toolResults)
            messages.push_back({{"role", "tool"}, {"tool_call_id", result.callID}, {"content", result.content}});
        // A message that held only results is fully written by now; going on would add an empty
        // one.
        if (message.text.empty() && message.toolCalls.empty() && message.images.empty())
            continue;
        Value object = {{"role", rawName(message.role)}, {"content", message.text}};
        // The app builder has always sent its photos here as the Messages format's image blocks
        // ahead of the text; they are kept so.
        if (!message.images.empty()) {
            Value content = Value::array();
            for (const TarvikModelMessage::Image& image : message.images)
                content.push_back(imageBlock(image));
            content.push_back({{"type", "text"}, {"text", message.text}});
            object["content"] = std::move(content);
        }
        if (!message.toolCalls.empty()) {
            Value calls = Value::array();
            for (const TarvikModelMessage::Call& call : message.toolCalls)
                calls.push_back({{"id", call.id},
                                 {"type", "function"},
                                 {"function", {{"name", call.tool}, {"arguments", call.argumentsJSON}}}});
            object["tool_calls"] = std::move(calls);
        }
        messages.push_back(std::move(object));
    }
    Value body = {{"model", request.model.model}, {"messages", std::move(messages)}};
    if (request.maxOutputTokens)
        body["max_completion_tokens"] = *request.maxOutputTokens;
    if (!request.tools.empty()) {
        Value tools = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            tools.push_back({{"type", "function"}, {"function", toolDeclaration(tool, "parameters")}});
        body["tools"] = std::move(tools);
    }
    // With thinkingSwitch set, the effort is expressed only through the "thinking" member below,
    // even for a provider that accepts "reasoning_effort".
    if (options.effortInBody && options.acceptsReasoningEffort && !options.thinkingSwitch && request.model.effort)
        body["reasoning_effort"] = reasoningEffort(*request.model.effort, options);
    // Only the exact word "disabled" turns thinking off. An absent effort compares unequal to it
    // and so gives "enabled", as does any other word.
    if (options.thinkingSwitch)
        body["thinking"] = {{"type", request.model.effort == "disabled" ? "disabled" : "enabled"}};
    return body;
}

// ---- OpenAI Responses

Value responsesBody(const TarvikModelRequest& request, const BodyOptions& options)
{
    // The conversation becomes a flat list in which text, calls and results are separate items: a
    // turn with text and two calls gives three.
    Value input = Value::array();
    for (const TarvikModelMessage& message : request.messages) {
        if (!message.text.empty()) {
            // With assistantTextAsInput set, the assistant's text is typed as input, but its role
            // stays assistant.
            const bool assistant = message.role == TarvikRole::assistant;
            const bool asOutput = assistant && !options.assistantTextAsInput;
            input.push_back({{"role", assistant ? "assistant" : "user"},
                             {"content", Value::array({{{"type", asOutput ? "output_text" : "input_text"},
                                                        {"text", message.text}}})}});
        }
        for (const TarvikModelMessage::Call& call : message.toolCalls)
            input.push_back({{"type", "function_call"},
                             {"call_id", call.id},
                             {"name", call.tool},
                             {"arguments", call.argumentsJSON}});
        for (const TarvikModelMessage::Result& result : message.toolResults)
            input.push_back({{"type", "function_call_output"}, {"call_id", result.callID}, {"output", result.content}});
    }
    Value body = {{"model", request.model.model}, {"input", std::move(input)}};
    if (request.maxOutputTokens)
        body["max_output_tokens"] = *request.maxOutputTokens;
    if (const std::string system = request.systemText(); !system.empty())
        body["instructions"] = system;
    if (!request.tools.empty()) {
        Value tools = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            tools.push_back({{"type", "function"},
                             {"name", tool.name},
                             {"description", tool.summary},
                             {"parameters", schemaObject(tool.parametersJSON)}});
        body["tools"] = std::move(tools);
    }
    if (options.effortInBody && request.model.effort)
        body["reasoning"] = {{"effort", reasoningEffort(*request.model.effort, options)}};
    return body;
}

// ---- Gemini generateContent

// Call id to signature, from the message's blocks that are signatures.
std::map<std::string, std::string, std::less<>> signatures(const TarvikModelMessage& message)
{
    // Blocks lacking either string are ignored, such as another provider's reasoning. If a call id
    // occurs twice, the later signature replaces the earlier one.
    std::map<std::string, std::string, std::less<>> found;
    for (const std::string& block : message.reasoningBlocks)
        if (const auto object = parseObject(block))
            if (const std::string* callID = stringMember(*object, "callID"))
                if (const std::string* signature = stringMember(*object, TarvikGeminiAdapter::signatureKey))
                    found[*callID] = *signature;
    return found;
}

// The tool each call of the conversation went to, by call id: Gemini matches a function's
// response to its call by the function's name, while our side keeps the call id.
std::map<std::string, std::string, std::less<>> toolsByCallID(const TarvikModelRequest& request)
{
    std::map<std::string, std::string, std::less<>> tools;
    for (const TarvikModelMessage& message : request.messages)
        for (const TarvikModelMessage::Call& call : message.toolCalls)
            tools[call.id] = call.tool;
    return tools;
}

Value geminiBody(const TarvikModelRequest& request)
{
    // Gathered over the whole conversation beforehand, because a result usually sits in a later
    // message than its call and holds only the call's id.
    const auto tools = toolsByCallID(request);
    Value contents = Value::array();
    for (const TarvikModelMessage& message : request.messages) {
        Value parts = Value::array();
        if (!message.text.empty())
            parts.push_back({{"text", message.text}});
        const auto signedCalls = signatures(message);
        for (const TarvikModelMessage::Call& call : message.toolCalls) {
            Value part = {{"functionCall", {{"name", call.tool}, {"args", argumentsObject(call.argumentsJSON)}}}};
            // The signature goes on the part of the call it was stored for; a call without one is
            // sent without the member.
            if (const auto signature = signedCalls.find(call.id); signature != signedCalls.end())
                part[TarvikGeminiAdapter::signatureKey] = signature->second;
            parts.push_back(std::move(part));
        }
        for (const TarvikModelMessage::Result& result : message.toolResults) {
            const auto tool = tools.find(result.callID);
            // If no call in the conversation has this id, the id itself stands in for the name and
            // the result is still sent.
            const std::string& name = tool != tools.end() ? tool->second : result.callID;
            parts.push_back({{"functionResponse", {{"name", name}, {"response", {{"content", result.content}}}}}});
        }
        // Gemini expects at least one part in each content, so a message that yields none is
        // skipped.
        if (parts.empty())
            continue;
        contents.push_back(
            {{"role", message.role == TarvikRole::assistant ? "model" : "user"}, {"parts", std::move(parts)}});
    }
    Value body = {{"contents", std::move(contents)}};
    if (request.maxOutputTokens)
        body["generationConfig"] = {{"maxOutputTokens", *request.maxOutputTokens}};
    if (const std::string system = request.systemText(); !system.empty())
        body["systemInstruction"] = {{"parts", Value::array({{{"text", system}}})}};
    if (!request.tools.empty()) {
        Value declarations = Value::array();
        for (const TarvikToolSchema& tool : request.tools)
            declarations.push_back(toolDeclaration(tool, "parameters"));
        body["tools"] = Value::array({{{"functionDeclarations", std::move(declarations)}}});
    }
    return body;
}

} // namespace

Value requestBody(TarvikWireShape shape, const TarvikModelRequest& request, const BodyOptions& options)
{
    switch (shape) {
    case TarvikWireShape::anthropicMessages: return anthropicBody(request, options);
    case TarvikWireShape::chatCompletions: return chatCompletionsBody(request, options);
    case TarvikWireShape::openAIResponses: return responsesBody(request, options);
    case TarvikWireShape::geminiContents: return geminiBody(request);
    }
    // Reached only by a value outside the listed shapes. As the switch has no default label,
    // compilers can warn when a new shape is added without a case.
    return chatCompletionsBody(request, options);
}

// Anthropic takes the key in a header of its own, not as a bearer token as in the OpenAI adapters.
std::vector<http::Header> anthropicHeaders(const std::string& key)
{
    return {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};
}

} // namespace tarvik::wire
