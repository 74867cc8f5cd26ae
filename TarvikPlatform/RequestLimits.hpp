#pragma once

#include <cstddef>

namespace tarvik::http {

// The largest request body the backend reads; anything larger is refused whole. The application
// sizes what it sends from the same number, so that it refuses a message before the backend has
// to.
inline constexpr std::size_t maxRequestBodyBytes = std::size_t(1) << 20;
// The longest message a person sends, from the composer or the phone: a quarter of a request, so
// that the conversation around it still fits.
inline constexpr std::size_t maxMessageBytes = maxRequestBodyBytes / 4;

} // namespace tarvik::http
