#include "TarvikKit/Model/WireShape.hpp"

#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"
#include "TarvikPlatform/Text.hpp"

namespace tarvik::wire {

TarvikWireShape shapeOf(std::string_view model)
{
    const std::string lowered = text::lowercased(model);
    const std::string_view id = lowered;
    if (id.starts_with("claude"))
        return TarvikWireShape::anthropicMessages;
    if (id.starts_with("gemini"))
        return id.find("pro") != std::string_view::npos || id.ends_with("-openai") ? TarvikWireShape::chatCompletions
                                                                                   : TarvikWireShape::geminiContents;
    if ((id.starts_with("gpt") && id.find("codex") != std::string_view::npos) || id.starts_with("grok"))
        return TarvikWireShape::openAIResponses;
    return TarvikWireShape::chatCompletions;
}

std::string_view providerOf(std::string_view model)
{
    switch (shapeOf(model)) {
    case TarvikWireShape::anthropicMessages: return "anthropic";
    case TarvikWireShape::geminiContents: return "google";
    case TarvikWireShape::openAIResponses: return "openai-responses";
    case TarvikWireShape::chatCompletions: break;
    }
    return text::lowercased(model).starts_with("kimi") ? "kimi" : "openai";
}

const TarvikStreamDecoder& decoderOf(TarvikWireShape shape)
{
    static const TarvikAnthropicStream anthropic;
    static const TarvikOpenAIStream chatCompletions;
    static const TarvikOpenAIResponsesStream responses;
    static const TarvikGeminiStream gemini;
    switch (shape) {
    case TarvikWireShape::anthropicMessages: return anthropic;
    case TarvikWireShape::chatCompletions: return chatCompletions;
    case TarvikWireShape::openAIResponses: return responses;
    case TarvikWireShape::geminiContents: return gemini;
    }
    return chatCompletions;
}

} // namespace tarvik::wire
