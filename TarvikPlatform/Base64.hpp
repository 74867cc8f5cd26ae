#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// Raw bytes. In JSON they are written as standard Base64 text.
using Bytes = std::vector<std::uint8_t>;

// Standard alphabet with "=" padding.
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
// Padded standard Base64 only; nullopt for anything else (wrong length, stray characters,
// misplaced padding, whitespace).
std::optional<Bytes> base64Decode(std::string_view text);

// The URL-safe alphabet ("-" and "_"), written without padding as tokens and signatures use it.
std::string base64UrlEncode(std::span<const std::uint8_t> bytes);
std::string base64UrlEncode(std::string_view bytes);
// Accepts the URL-safe alphabet with or without padding; nullopt for malformed text.
std::optional<Bytes> base64UrlDecode(std::string_view text);

} // namespace tarvik
