/*
 * Cuts the first balanced JSON object out of free text with a single scan that counts braces, then
 * lets the JSON parser judge the piece.
 */
#include "TarvikMacApp/Agents/OrbBuilderReader.hpp"

std::optional<tarvik::json::Value> TarvikOrbBuilderReader::json(std::string_view answer)
{
    const std::size_t start = answer.find('{');
    if (start == std::string_view::npos)
        return std::nullopt;
    // The scan begins on the opening brace, so this is 1 after the first step and the decrement
    // cannot wrap below zero.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t index = start; index < answer.size(); ++index) {
        const char character = answer[index];
        if (escaped) {
            escaped = false;
        } else if (character == '\\') {
            escaped = true;
        } else if (character == '"') {
            inString = !inString;
        } else if (!inString && character == '{') {
            ++depth;
        } else if (!inString && character == '}' && --depth == 0) {
            std::optional<tarvik::json::Value> value = tarvik::json::parseOrNothing(
                answer.substr(start, index - start + 1));
            // A balanced piece that fails to parse ends the search; later braces are not tried.
            if (!value || !value->is_object())
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}
