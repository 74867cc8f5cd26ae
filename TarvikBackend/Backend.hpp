#pragma once

#include "TarvikBackend/Auth.hpp"
#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikBackend/Computer/ComputerFunction.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikBackend/InstallationKeys.hpp"
#include "TarvikBackend/Mailer.hpp"
#include "TarvikBackend/Replays.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Tables.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikBackend/WebFunction.hpp"

#include <functional>
#include <optional>

namespace tarvik::backend {

class ProviderRelay;

// Every route of the server: checks the publishable key and the bearer, then hands the request to
// sign-in, the tables or a function. Blocking work goes to `offload`, never onto the threads that
// serve connections.
class Backend {
public:
    using Offload = std::function<void(std::function<void()>)>;

    Backend(const BackendOptions& options, const InstallationKeys& keys, ProviderRelay& relay, Offload offload);

    void handle(ServerRequest request, ResponderPointer responder);
    // The origin of the pages this server serves ("http://127.0.0.1:54321"), the one a browser
    // may call it from. Set before the first request.
    void setOwnOrigin(std::string origin) { m_ownOrigin = std::move(origin); }

private:
    void route(const ServerRequest& request, const ResponderPointer& responder);
    void build(const ServerRequest& request, const AccessClaims& user, const ResponderPointer& responder);
    ServerResponse welcome(const ServerRequest& request);
    ServerResponse withBalance(ServerResponse response, const std::string& userID);
    void offloaded(const ResponderPointer& responder, std::function<ServerResponse()> work);

    const BackendOptions& m_options;
    std::string m_publishableKey;
    Store m_store;
    Wallets m_wallets;
    Mailer m_mailer;
    Auth m_auth;
    Tables m_tables;
    WebFunction m_web;
    ComputerFunction m_computer;
    std::optional<Replays> m_replays;
    ProviderRelay& m_relay;
    Offload m_offload;
    std::string m_ownOrigin;
};

} // namespace tarvik::backend
