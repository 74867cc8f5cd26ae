#pragma once

#include <cstddef>
#include <string_view>

namespace tarvik::http {

// The largest request body the backend reads; anything larger is refused whole. The application
// sizes what it sends from the same number, so that it refuses a message before the backend has
// to.
inline constexpr std::size_t maxRequestBodyBytes = std::size_t(1) << 20;
// The longest message a person sends, from the composer or the phone: a quarter of a request, so
// that the conversation around it still fits.
inline constexpr std::size_t maxMessageBytes = maxRequestBodyBytes / 4;

// The largest answer a service or a model provider may send, read whole or as a stream of lines:
// what they send is outside input, and more than this is refused, not held.
inline constexpr std::size_t maxResponseBodyBytes = std::size_t(16) << 20;
inline constexpr std::string_view responseTooLarge = "The answer was larger than 16 MiB, so it was not read.";
inline constexpr std::string_view streamTooLarge =
    "The answer went on past 16 MiB, so it was cut off there and the rest was not read.";

} // namespace tarvik::http
