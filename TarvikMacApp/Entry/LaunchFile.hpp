#pragma once

#include "TarvikPlatform/Json.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <variant>

// A JSON document named on the command line: read whole, within a size limit, before anything
// acts on it.
namespace TarvikLaunchFile {

// The parsed document, or the sentence saying why it cannot be read: missing, not a readable
// regular file, larger than `limit` bytes, not JSON, or giving a key twice in one object.
std::variant<tarvik::json::Value, std::string> read(const std::filesystem::path& path, std::size_t limit);

// The sentence for a document that parsed but does not hold what it should.
std::string refusal(const std::filesystem::path& path, const tarvik::json::DecodeError& error);

} // namespace TarvikLaunchFile
