#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The outside services a connector can reach, in the order every list of them follows.
#define TARVIK_ENUMERATE_CONNECTOR_KIND(X)                                                                             \
    X(github)                                                                                                          \
    X(vercel)                                                                                                          \
    X(sentry)                                                                                                          \
    X(linear) X(figma) X(notion) X(slack) X(drive) X(resend) X(stripe) X(supabase) X(gmail) X(outlook) X(calendar)
enum class TarvikConnectorKind { TARVIK_ENUMERATE_CONNECTOR_KIND(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikConnectorKind, TARVIK_ENUMERATE_CONNECTOR_KIND)

// What a kind is, beside its identifier (`tarvik::rawName`, read back with `tarvik::enumFromRawName`).
namespace tarvik::connectorKind {

enum class Category { context, capability };

const std::vector<TarvikConnectorKind>& allCases();
std::string_view id(TarvikConnectorKind kind);
Category category(TarvikConnectorKind kind);
// Localized under "connector.<id>" and "connector.<id>.summary".
std::string title(TarvikConnectorKind kind);
std::string summary(TarvikConnectorKind kind);
std::string_view symbol(TarvikConnectorKind kind);
inline bool isAvailable(TarvikConnectorKind)
{
    return true;
}
std::optional<std::string> unavailableReason(TarvikConnectorKind kind);
// The account kinds are connected by signing in to an account, the others by a pasted key.
bool usesOAuth(TarvikConnectorKind kind);
bool provesItselfByReading(TarvikConnectorKind kind);
// "connector.<id>": the keychain account of the connector's key or access token.
std::string keychainAccount(TarvikConnectorKind kind);
// "connector.<id>.refresh" for the account kinds, "connector.<id>.site" for the key kinds.
std::string secondaryAccount(TarvikConnectorKind kind);

} // namespace tarvik::connectorKind

// One search result or saved object of a connector.
struct TarvikConnectorItem {
    std::string id;
    std::string title;
    std::string subtitle;
    TarvikConnectorKind kind = TarvikConnectorKind::github;

    bool operator==(const TarvikConnectorItem&) const = default;
};

// The one error of every connector.
class TarvikConnectorError : public std::exception {
public:
    enum class Kind { failed, notConnected, unauthorised, notFound };

    static TarvikConnectorError failed(std::string message) { return {Kind::failed, std::move(message)}; }
    static TarvikConnectorError notConnected() { return {Kind::notConnected, {}}; }
    static TarvikConnectorError unauthorised() { return {Kind::unauthorised, {}}; }
    static TarvikConnectorError notFound() { return {Kind::notFound, {}}; }

    Kind kind() const { return m_kind; }
    // The sentence shown for it: the message of `failed` unchanged, a localized text otherwise.
    const std::string& errorDescription() const { return m_description; }
    const char* what() const noexcept override { return m_description.c_str(); }

private:
    TarvikConnectorError(Kind kind, std::string message);

    Kind m_kind;
    std::string m_description;
};

// A connector client. Its operations block on the network, so callers run them on a worker; they
// throw TarvikConnectorError (or a platform error) on failure.
class TarvikConnector {
public:
    virtual ~TarvikConnector() = default;

    virtual TarvikConnectorKind kind() const = 0;
    virtual bool isConnected() const = 0;
    virtual std::vector<TarvikConnectorItem> search(std::string_view query) = 0;
    virtual std::string fetch(std::string_view itemId) = 0;
};
