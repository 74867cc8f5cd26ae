#pragma once

#include "TarvikKit/Model/Relay.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::http {
class Client;
}
class TarvikModelGateway;

// Carries the model turns of the agent runtime to the backend's build function, which calls the
// provider with keys of its own, by the road chat takes too: the answer comes back streamed, so
// that it is read by the decoder chat reads it with and keeps the thinking the provider wants back
// with tool results. Stateless; may be shared between threads.
class TarvikFunctionTransport final : public TarvikRelay {
public:
    // The signed-in person's current access token, asked once per call; nothing when signed out.
    using TokenSource = std::function<std::optional<std::string>()>;

    explicit TarvikFunctionTransport(TokenSource token);
    TarvikFunctionTransport(TokenSource token, std::shared_ptr<tarvik::http::Client> session);

    // The gateway of the application's missions: the standard adapters reading what the build
    // function brings back.
    static TarvikModelGateway gateway(TokenSource token);

    tarvik::http::Response send(const TarvikModelRequest& turn, std::stop_token stop) const override;

private:
    // Whether anything answers at the backend's address (any status will do).
    bool backendAnswers(const std::string& key, std::stop_token stop) const;

    TokenSource m_token;
    std::shared_ptr<tarvik::http::Client> m_session;
};
