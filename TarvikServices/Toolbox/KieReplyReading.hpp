#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>

// How the generation service's replies are read, shared by its client's job and writing routes.
namespace tarvik::kie {

const json::Value* member(const json::Value& object, const char* key);
// The text under `key` of an object; nothing when it is missing or not text.
std::optional<std::string> text(const json::Value& object, const char* key);
// The object under "data" when there is one, else the reply itself.
const json::Value& record(const json::Value& reply);
// "state", else "status", else empty; lower-cased.
std::string stateWord(const json::Value& record);
// A body as text in a failure: empty when it is not UTF-8.
std::string bodyText(std::string_view body);
[[noreturn]] void throwCancelled();

} // namespace tarvik::kie
