#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

#include <functional>
#include <optional>
#include <string>

// Renews an account connector's access token through the backend's "google" function, which
// holds the OAuth client. The backend call carries the signed-in person's backend token, which the
// central model supplies at every account adoption.
class TarvikGoogleToken {
public:
    // The signed-in person's backend access token, or nothing; may block, called from workers.
    using Session = std::function<std::optional<std::string>()>;

    static void setSession(Session session);
    static Session session();

    // The new access token, already stored under the kind's account (with the next refresh token
    // when the provider rotates them); nothing when none could be
    // had. A refresh token the provider no longer accepts is kept, not deleted: the person is told
    // to connect again, and a working connection is never lost to a passing refusal.
    static std::optional<std::string> renew(TarvikConnectorKind kind);
};
