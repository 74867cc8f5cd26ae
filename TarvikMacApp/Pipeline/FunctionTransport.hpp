#pragma once

#include "TarvikKit/Model/Credentials.hpp"
#include "TarvikKit/Model/Transport.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::http {
class Client;
}

// Carries the model gateway's provider-shaped requests to the backend's build function, which
// calls the provider with keys of its own: only the request's JSON body travels, wrapped in an
// envelope, and the provider's whole answer comes back. Stateless; may be shared between threads.
class TarvikFunctionTransport final : public TarvikTransport {
public:
    // The signed-in person's current access token, asked once per call; nothing when signed out.
    using TokenSource = std::function<std::optional<std::string>()>;

    explicit TarvikFunctionTransport(TokenSource token);
    TarvikFunctionTransport(TokenSource token, std::shared_ptr<tarvik::http::Client> session);

    tarvik::http::Response send(const tarvik::http::Request& request, std::stop_token stop) const override;

    // The model named in a Gemini-style path ("…/models/<model>:generateContent"), or nothing.
    static std::optional<std::string> modelInPath(const std::optional<std::string>& url);

private:
    // Whether anything answers at the backend's address (any status will do).
    bool backendAnswers(const std::string& key, std::stop_token stop) const;

    TokenSource m_token;
    std::shared_ptr<tarvik::http::Client> m_session;
};

// The credentials that go with the build function: the keys stay with the backend, so every
// provider's key here is the same placeholder.
struct TarvikServerHeldKey {
    static const TarvikCredentials& credentials();
};
