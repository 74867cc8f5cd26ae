#pragma once

#include "TarvikUI/Connectors/Connector.hpp"
#include "TarvikViews/View.hpp"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Connects an account connector (Drive, Calendar, Gmail, Outlook) by signing in to the Google or
// Microsoft account in the browser through the backend, keeps the provider's tokens in the
// keychain, and proves the connection with a first read where the permission allows one.
struct TarvikOAuthConnectorSheet {
    TarvikConnectorKind kind;
    std::function<void()> onDismiss = [] {};
    // Runs on the main thread once the tokens kept on this computer were changed or removed, which
    // happens on a worker and may end after the sheet closed.
    std::function<void()> onConnectionChanged = [] {};

    // What one attempt ended in: the success line, the failure line, or neither (cancelled).
    struct Outcome {
        std::optional<std::string> result;
        std::optional<std::string> failure;
        bool operator==(const Outcome&) const = default;
    };

    // The permissions asked for the kind; empty for a kind that does not sign in.
    static std::vector<std::string> scopes(TarvikConnectorKind kind);
    // One whole attempt; blocks until the browser sign-in and the proving read are done.
    static Outcome connect(TarvikConnectorKind kind, std::stop_token stop = {});
    // Forgets both of the kind's tokens.
    static void disconnect(TarvikConnectorKind kind);

    tarvik::views::View body(tarvik::views::ViewContext& context) const;
};
