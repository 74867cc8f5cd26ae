#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>

namespace tarvik::http {
class Client;
struct Request;
} // namespace tarvik::http

// One reply of the generation service: its body and HTTP status (0 when there was no HTTP answer).
struct TarvikMediaReply {
    std::string body;
    int status = 0;
};

// Moves one request to the generation service and its reply back. Any status is a reply; errors
// of the connection or a stop request are thrown as the HTTP client's own.
class TarvikMediaTransport {
public:
    virtual ~TarvikMediaTransport() = default;
    virtual TarvikMediaReply send(const tarvik::http::Request& request, std::stop_token stop) const = 0;
};

// The standard transport: the request goes out as it was built, on the given session. A reply is
// read up to `maxReplyBytes`; a longer one is refused, not held.
class TarvikMediaURLTransport final : public TarvikMediaTransport {
public:
    static constexpr std::size_t maxReplyBytes = std::size_t(8) << 20;

    explicit TarvikMediaURLTransport(std::shared_ptr<tarvik::http::Client> session) : session(std::move(session)) {}

    TarvikMediaReply send(const tarvik::http::Request& request, std::stop_token stop) const override;

    std::shared_ptr<tarvik::http::Client> session;
};
