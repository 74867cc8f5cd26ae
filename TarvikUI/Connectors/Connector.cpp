/*
 * Answers what is fixed about each connector kind and words the errors connectors throw. The
 * functions are lookups from the enum value, and several build on its raw name: the localization
 * keys and the keychain accounts are all derived from it. Errors get their sentence once, when
 * they are constructed.
 */
#include "TarvikUI/Connectors/Connector.hpp"

#include "TarvikServices/Bundle/L10n.hpp"

namespace tarvik::connectorKind {

const std::vector<TarvikConnectorKind>& allCases()
{
    // Built on the first call from the enum's name table and shared from then on, so a kind added
    // to the enumeration macro appears here without further work. The initialization of a local
    // static is safe across threads.
    static const std::vector<TarvikConnectorKind> kinds = [] {
        std::vector<TarvikConnectorKind> list;
        for (const auto& [kind, name] : EnumNames<TarvikConnectorKind>::table)
            list.push_back(kind);
        return list;
    }();
    return kinds;
}

std::string_view id(TarvikConnectorKind kind)
{
    return rawName(kind);
}

Category category(TarvikConnectorKind kind)
{
    switch (kind) {
    case TarvikConnectorKind::resend:
    case TarvikConnectorKind::stripe:
    case TarvikConnectorKind::supabase:
    case TarvikConnectorKind::gmail:
    case TarvikConnectorKind::outlook: return Category::capability;
    // A newly added kind lands in the context group unless it is listed above.
    default: return Category::context;
    }
}

std::string title(TarvikConnectorKind kind)
{
    return TarvikL10n::s("connector." + std::string(id(kind)));
}

std::string summary(TarvikConnectorKind kind)
{
    return TarvikL10n::s("connector." + std::string(id(kind)) + ".summary");
}

std::string_view symbol(TarvikConnectorKind kind)
{
    switch (kind) {
    case TarvikConnectorKind::github: return "chevron.left.forwardslash.chevron.right";
    case TarvikConnectorKind::vercel: return "triangle";
    case TarvikConnectorKind::sentry: return "ladybug";
    case TarvikConnectorKind::linear: return "circle.hexagonpath";
    case TarvikConnectorKind::figma: return "square.on.circle";
    case TarvikConnectorKind::notion: return "note.text";
    case TarvikConnectorKind::slack: return "number.square";
    case TarvikConnectorKind::drive: return "externaldrive";
    case TarvikConnectorKind::resend: return "paperplane";
    case TarvikConnectorKind::stripe: return "creditcard";
    case TarvikConnectorKind::supabase: return "cylinder.split.1x2";
    case TarvikConnectorKind::gmail: return "envelope";
    case TarvikConnectorKind::outlook: return "envelope.badge";
    case TarvikConnectorKind::calendar: return "calendar";
    }
    // Reached only for a value outside the enum, since each kind has its own case.
    return {};
}

std::optional<std::string> unavailableReason(TarvikConnectorKind kind)
{
    if (kind == TarvikConnectorKind::outlook)
        return "Not available yet — signing in with Microsoft is not set up.";
    return std::nullopt;
}

bool usesOAuth(TarvikConnectorKind kind)
{
    return kind == TarvikConnectorKind::drive || kind == TarvikConnectorKind::gmail ||
           kind == TarvikConnectorKind::outlook || kind == TarvikConnectorKind::calendar;
}

bool provesItselfByReading(TarvikConnectorKind kind)
{
    return kind != TarvikConnectorKind::gmail;
}

// Renaming a kind changes this account name, and a key stored under the old name would no longer
// be found.
std::string keychainAccount(TarvikConnectorKind kind)
{
    return "connector." + std::string(id(kind));
}

// The suffix follows the way of connecting: drive gives "connector.drive.refresh", sentry gives
// "connector.sentry.site".
std::string secondaryAccount(TarvikConnectorKind kind)
{
    return keychainAccount(kind) + (usesOAuth(kind) ? ".refresh" : ".site");
}

} // namespace tarvik::connectorKind

namespace {

// Only `failed` uses the message; the factories of the other kinds pass an empty one, and their
// text comes from the localization table.
std::string connectorErrorDescription(TarvikConnectorError::Kind kind, std::string message)
{
    switch (kind) {
    case TarvikConnectorError::Kind::failed: return message;
    case TarvikConnectorError::Kind::notConnected: return TarvikL10n::s("connector.error.notconnected");
    case TarvikConnectorError::Kind::unauthorised: return TarvikL10n::s("connector.error.key");
    case TarvikConnectorError::Kind::notFound: return TarvikL10n::s("connector.error.notfound");
    }
    return message;
}

} // namespace

// The description is resolved here and kept, so `what` can return a pointer into it without doing
// work that might throw. That pointer lives as long as the error object.
TarvikConnectorError::TarvikConnectorError(Kind kind, std::string message)
    : m_kind(kind), m_description(connectorErrorDescription(kind, std::move(message)))
{}
