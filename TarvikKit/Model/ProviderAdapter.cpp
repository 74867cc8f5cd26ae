/*
 * Parses a tool's parameter text and falls back to an empty object schema when no object results.
 */
#include "TarvikKit/Model/ProviderAdapter.hpp"

#include "TarvikKit/Model/WireJson.hpp"
#include "TarvikPlatform/Json.hpp"

tarvik::json::Value schemaObject(std::string_view parametersJSON)
{
    if (auto object = tarvik::wire::parseObject(parametersJSON))
        return std::move(*object);
    return {{"type", "object"}, {"properties", tarvik::json::Value::object()}};
}
