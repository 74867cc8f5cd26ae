#pragma once

#include "TarvikPlatform/Json.hpp"

#include <optional>
#include <string_view>

// Reads the JSON a model was asked for out of its free-text answer.
struct TarvikOrbBuilderReader {
    // The first balanced object from the first "{" (braces inside strings, and escaped characters,
    // not counted), when it parses as a JSON object.
    static std::optional<tarvik::json::Value> json(std::string_view answer);
};
