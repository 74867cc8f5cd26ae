#pragma once

#include "TarvikUI/Connectors/Connector.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A connector offered as a "#" tag in the composer.
struct TarvikPluginRef {
    TarvikConnectorKind kind = TarvikConnectorKind::resend;
    bool isConnected = false;

    std::string id() const { return std::string(tarvik::connectorKind::id(kind)); }
    std::string title() const { return tarvik::connectorKind::title(kind); }
    // "Connected" or "Not connected", localized.
    std::string subtitle() const;
    std::string symbol() const { return std::string(tarvik::connectorKind::symbol(kind)); }
    // "#" and the identifier, as the composer inserts it.
    std::string insertToken() const { return "#" + id(); }

    bool operator==(const TarvikPluginRef&) const = default;
};

// The text rules of "#" tags. Only the capability connectors (resend, stripe, supabase, gmail,
// outlook) can be tagged, always in that order.
class TarvikHashQuery {
public:
    // The tag being typed at the end of a text: where it starts (a byte offset; it runs to the end)
    // and what was typed after the "#".
    struct Active {
        std::size_t start = 0;
        std::string query;
        bool operator==(const Active&) const = default;
    };

    static std::vector<TarvikPluginRef> catalog(const std::function<bool(TarvikConnectorKind)>& connected);
    static std::optional<Active> active(std::string_view text);
    static std::vector<TarvikPluginRef> filtered(const std::vector<TarvikPluginRef>& plugins, std::string_view query);
    static std::vector<TarvikConnectorKind> mentioned(std::string_view text);
    // The tagged kinds with no key in the keychain.
    static std::vector<TarvikConnectorKind> missingCredentials(std::string_view text);
};

// The block that tells a model building an app how to wire the connectors a text tags. It names
// each connector and what it may do; the credentials themselves stay in the keychain, and the
// block names the setting each one belongs in instead, since what reaches a model may be shown,
// logged or written into the app it builds.
class TarvikPluginHandoff {
public:
    // The text with the block appended, or the text unchanged when it tags no connector.
    static std::string resolve(std::string_view text);
};
