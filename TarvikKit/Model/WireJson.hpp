#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarvik::http {
struct Request;
}

// Reading and writing the providers' JSON, shared by the adapters and the stream decoders.
namespace tarvik::wire {

// The payload as a JSON object, or nullopt when it is not JSON or not an object. Never throws.
std::optional<json::Value> parseObject(std::string_view text);

// A successful answer's body as an object. Not JSON: the reader's DecodeError; JSON that is not
// an object: TarvikModelFailure::malformedReply "reply was not a JSON object".
json::Value replyObject(std::string_view body);

// Members of the right type, or nothing; `object` may be any value.
const json::Value* member(const json::Value& object, std::string_view key);
const std::string* stringMember(const json::Value& object, std::string_view key);
const json::Value* objectMember(const json::Value& object, std::string_view key);
const json::Value* arrayMember(const json::Value& object, std::string_view key);
// An array whose every element is an object (possibly empty).
const json::Value* objectArrayMember(const json::Value& object, std::string_view key);
std::optional<std::int64_t> integerMember(const json::Value& object, std::string_view key);

// The text parsed as JSON when it is an object, otherwise the empty object.
json::Value argumentsObject(std::string_view text);
std::string compact(const json::Value& value);

// The "error"."message" of an error body, else "HTTP " and the status.
std::string errorMessage(std::int64_t status, std::string_view body);

// A POST of `body` as compact JSON with the given headers (in order) and a 60-second time-out.
http::Request jsonPost(std::string url, std::initializer_list<std::pair<std::string, std::string>> headers,
                       const json::Value& body);

} // namespace tarvik::wire
