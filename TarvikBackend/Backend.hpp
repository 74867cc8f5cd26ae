#pragma once

#include "TarvikBackend/Auth.hpp"
#include "TarvikBackend/BackendOptions.hpp"
#include "TarvikBackend/CollectionRows.hpp"
#include "TarvikBackend/Computer/ComputerFunction.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikBackend/InstallationKeys.hpp"
#include "TarvikBackend/InviteFunction.hpp"
#include "TarvikBackend/KieStandIn.hpp"
#include "TarvikBackend/Mailer.hpp"
#include "TarvikBackend/ProviderSignIn.hpp"
#include "TarvikBackend/Replays.hpp"
#include "TarvikBackend/SharedApps.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Tables.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikBackend/WebFunction.hpp"

#include <functional>
#include <optional>

namespace tarvik::backend {

class ProviderRelay;
class RouteResponder;

// Every route of the server: checks the publishable key and the bearer, then hands the request to
// sign-in, the tables or a function. Work that waits on the world outside goes to a pool of its
// own, never onto the threads that serve connections or answer sign-ins and tables.
class Backend {
public:
    using Offload = std::function<void(std::function<void()>)>;
    struct Pools {
        // Sending sign-in mail.
        Offload mail;
        // Web and computer calls, which wait on other sites and sandboxes.
        Offload waiting;
        // Short store work on the way of an answer (giving back credits).
        Offload store;
    };

    Backend(const BackendOptions& options, const InstallationKeys& keys, ProviderRelay& relay, Pools pools);

    void handle(ServerRequest request, ResponderPointer responder);
    // The origin of the pages this server serves ("http://127.0.0.1:54321"), the one a browser
    // may call it from. Set before the first request.
    void setOwnOrigin(std::string origin) { m_ownOrigin = std::move(origin); }

private:
    using Answer = std::shared_ptr<RouteResponder>;
    void route(const ServerRequest& request, const Answer& responder);
    // The paths a browser reaches without the publishable key; false for any other path.
    bool routeKeyless(const ServerRequest& request, const Answer& responder);
    // The sign-in paths behind the publishable key; false for any other path.
    bool routeSignIn(const ServerRequest& request, const Answer& responder);
    // The functions a signed-in user calls by name.
    void routeFunction(const ServerRequest& request, const std::string& name, const AccessClaims& user,
                       const Answer& responder);
    void build(const ServerRequest& request, const AccessClaims& user, const Answer& responder);
    ServerResponse welcome(const ServerRequest& request);
    ServerResponse withBalance(ServerResponse response, const std::string& userID);
    void offloaded(const Offload& pool, const Answer& responder, std::function<ServerResponse()> work);
    // Gives back the credits of a build that was not answered, or all but `kept` of one answered
    // in part; the balance after.
    std::int64_t refunded(const std::string& userID, const Wallets::Reservation& reservation);

    const BackendOptions& m_options;
    std::string m_publishableKey;
    Store m_store;
    Wallets m_wallets;
    Mailer m_mailer;
    Auth m_auth;
    ProviderSignIn m_providerSignIn;
    Tables m_tables;
    CollectionRows m_collectionRows;
    SharedApps m_sharedApps;
    InviteFunction m_invites;
    WebFunction m_web;
    ComputerFunction m_computer;
    std::optional<Replays> m_replays;
    std::optional<KieStandIn> m_kie;
    ProviderRelay& m_relay;
    Pools m_pools;
    std::string m_ownOrigin;
};

} // namespace tarvik::backend
