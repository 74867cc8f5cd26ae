#pragma once

#include "TarvikPlatform/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::json {
class ObjectReader;
}

namespace tarvik {

// Links of the project records are kept as the text they were written with, so a record reads back
// exactly as it was written; reading accepts only texts that parse as absolute addresses.
std::string requiredLink(const tarvik::json::ObjectReader& object, std::string_view key);
std::optional<std::string> optionalLink(const tarvik::json::ObjectReader& object, std::string_view key);

} // namespace tarvik
