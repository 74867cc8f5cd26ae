#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <string_view>

class TarvikStreamDecoder;

#define TARVIK_ENUMERATE_WIRE_SHAPE(X) X(anthropicMessages) X(chatCompletions) X(openAIResponses) X(geminiContents)

// The four request and stream formats the providers speak.
enum class TarvikWireShape { TARVIK_ENUMERATE_WIRE_SHAPE(TARVIK_ENUM_CASE) };

TARVIK_ENUM_NAMES(TarvikWireShape, TARVIK_ENUMERATE_WIRE_SHAPE)

namespace tarvik::wire {

// The format a provider model id is written in, whatever its letter case.
TarvikWireShape shapeOf(std::string_view model);
// The id of the standard gateway's adapter that writes the model's shape; Kimi speaks chat
// completions at an address of its own.
std::string_view providerOf(std::string_view model);
// The decoder of the shape's streamed events; it lives as long as the program.
const TarvikStreamDecoder& decoderOf(TarvikWireShape shape);

} // namespace tarvik::wire
