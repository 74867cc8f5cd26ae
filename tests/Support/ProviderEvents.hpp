#pragma once

#include "TarvikPlatform/Json.hpp"

#include <string>

// Lines of the event streams the model providers answer with, as a loopback provider sends them.
namespace tarvik::testing {

// One "data: " line of an event stream.
inline std::string dataLine(const json::Value& event)
{
    return "data: " + json::dump(event) + "\n\n";
}

inline std::string anthropicText(const std::string& text)
{
    return dataLine({{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", text}}}});
}

inline std::string anthropicThinking(const std::string& text)
{
    return dataLine({{"type", "content_block_delta"}, {"delta", {{"type", "thinking_delta"}, {"thinking", text}}}});
}

inline std::string anthropicStop(const std::string& reason)
{
    return dataLine({{"type", "message_delta"}, {"delta", {{"stop_reason", reason}}}});
}

} // namespace tarvik::testing
