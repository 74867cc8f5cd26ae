/*
 * Maps each wire shape to one decoder shared by all callers. The decoders are local statics, built
 * once on the first call even when threads race.
 */
#include "TarvikKit/Model/WireShape.hpp"

#include "TarvikKit/Model/AnthropicStream.hpp"
#include "TarvikKit/Model/GeminiStream.hpp"
#include "TarvikKit/Model/OpenAIResponsesStream.hpp"
#include "TarvikKit/Model/OpenAIStream.hpp"

namespace tarvik::wire {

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
    // Reached only by a value outside the four enumerators, such as one made by a cast.
    return chatCompletions;
}

} // namespace tarvik::wire
