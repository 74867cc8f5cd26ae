/*
 * Reads provider JSON through typed lookups that answer with nothing when a member is absent or
 * has the wrong type, and builds the POST requests. The typed lookups all go through member, and
 * those that return a pointer point into the caller's value, which must stay alive and unchanged
 * meanwhile. The strict entry is replyObject, which throws where parseObject returns nothing.
 */
#include "TarvikKit/Model/WireJson.hpp"

#include "TarvikKit/Model/ModelFailure.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"

namespace tarvik::wire {

std::optional<json::Value> parseObject(std::string_view text)
{
    std::optional<json::Value> value = json::parseOrNothing(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

json::Value replyObject(std::string_view body)
{
    json::Value value = json::parse(body);
    if (!value.is_object())
        throw TarvikModelFailure::malformedReply("reply was not a JSON object");
    return value;
}

// A key holding JSON null is still found: the result points at that null value and is not nullptr.
const json::Value* member(const json::Value& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const std::string* stringMember(const json::Value& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

const json::Value* objectMember(const json::Value& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    return value && value->is_object() ? value : nullptr;
}

const json::Value* arrayMember(const json::Value& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    return value && value->is_array() ? value : nullptr;
}

const json::Value* objectArrayMember(const json::Value& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    if (!value || !value->is_array())
        return nullptr;
    // One element of another type rejects the whole array: [{}, 1] gives nullptr, while [] passes.
    for (const json::Value& element : *value)
        if (!element.is_object())
            return nullptr;
    return value;
}

std::optional<std::int64_t> integerMember(const json::Value& object, std::string_view key)
{
    const json::Value* value = member(object, key);
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // Values above INT64_MAX are refused before the cast, which could not represent them:
    // 9223372036854775807 is returned, 9223372036854775808 gives nothing.
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

json::Value argumentsObject(std::string_view text)
{
    if (auto object = parseObject(text))
        return std::move(*object);
    return json::Value::object();
}

std::string compact(const json::Value& value)
{
    return json::dump(value);
}

std::string errorMessage(std::int64_t status, std::string_view body)
{
    // Each level that is missing or mistyped falls through to the status text: with status 429,
    // {"error":"quota"} gives "HTTP 429". The message is returned as a copy because the parsed
    // object ends with this block.
    if (const auto object = parseObject(body))
        if (const json::Value* error = objectMember(*object, "error"))
            if (const std::string* message = stringMember(*error, "message"))
                return *message;
    return "HTTP " + std::to_string(status);
}

http::Request jsonPost(std::string url, std::initializer_list<std::pair<std::string, std::string>> headers,
                       const json::Value& body)
{
    http::Request request;
    request.method = "POST";
    request.url = std::move(url);
    for (const auto& [name, value] : headers)
        request.headers.push_back({name, value});
    request.body = json::dump(body);
    request.timeout = std::chrono::seconds(60);
    return request;
}

} // namespace tarvik::wire
