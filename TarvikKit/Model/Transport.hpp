#pragma once

#include <stop_token>

namespace tarvik::http {
struct Request;
struct Response;
} // namespace tarvik::http

// Performs the HTTP exchange of a model call. Any status is an answer, not an error; a transport
// fails with TarvikModelFailure or with its HTTP client's own error. Transports may be shared
// between threads; a stop request ends a call promptly.
class TarvikTransport {
public:
    virtual ~TarvikTransport() = default;
    virtual tarvik::http::Response send(const tarvik::http::Request& request, std::stop_token stop) const = 0;
};
