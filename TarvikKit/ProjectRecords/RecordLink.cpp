/*
 * Reads web addresses from JSON objects as text, refusing any that do not parse as a URL.
 */
#include "TarvikKit/ProjectRecords/RecordLink.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Url.hpp"

namespace tarvik {
namespace {

// The parsed result is dropped and the text returned as it was read, so its spelling is kept.
std::string checkedLink(const tarvik::json::ObjectReader& object, std::string_view key, std::string text)
{
    if (!tarvik::Url::parse(text))
        tarvik::json::throwCorrupted(object.path().child(key), "URL", "Invalid URL string.");
    return text;
}

} // namespace

std::string requiredLink(const tarvik::json::ObjectReader& object, std::string_view key)
{
    return checkedLink(object, key, object.required<std::string>(key));
}

std::optional<std::string> optionalLink(const tarvik::json::ObjectReader& object, std::string_view key)
{
    auto text = object.optional<std::string>(key);
    // Only a missing value gives nullopt; text that is present but malformed still throws.
    if (!text)
        return std::nullopt;
    return checkedLink(object, key, std::move(*text));
}

} // namespace tarvik
