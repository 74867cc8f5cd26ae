#pragma once

#include "TarvikKit/Model/Transport.hpp"

#include <memory>

namespace tarvik::http {
class Client;
}

// Calls the provider directly: the adapter's request goes out exactly as built, and the whole
// answer is read into memory.
class TarvikURLSessionTransport final : public TarvikTransport {
public:
    explicit TarvikURLSessionTransport(std::shared_ptr<tarvik::http::Client> session) : m_session(std::move(session)) {}

    const std::shared_ptr<tarvik::http::Client>& session() const { return m_session; }

    tarvik::http::Response send(const tarvik::http::Request& request, std::stop_token stop) const override;

private:
    std::shared_ptr<tarvik::http::Client> m_session;
};
