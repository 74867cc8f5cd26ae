#pragma once

#include "TarvikPlatform/EnumNames.hpp"

class TarvikStreamDecoder;

#define TARVIK_ENUMERATE_WIRE_SHAPE(X) X(anthropicMessages) X(chatCompletions) X(openAIResponses) X(geminiContents)

// The four request and stream formats the providers speak.
enum class TarvikWireShape { TARVIK_ENUMERATE_WIRE_SHAPE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikWireShape, TARVIK_ENUMERATE_WIRE_SHAPE)

namespace tarvik::wire {

// The decoder of the shape's streamed events; it lives as long as the program.
const TarvikStreamDecoder& decoderOf(TarvikWireShape shape);

} // namespace tarvik::wire
