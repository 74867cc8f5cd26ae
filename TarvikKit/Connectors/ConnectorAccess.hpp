#pragma once

#include "TarvikPlatform/EnumNames.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <set>
#include <string>
#include <variant>

// The person's connection to one connector and the scopes they granted it.
struct TarvikConnectorAccount {
#define TARVIK_ENUMERATE_CONNECTOR_ACCOUNT_STATUS(X) X(notConnected) X(connected) X(revoked) X(needsReauth)
    enum class Status { TARVIK_ENUMERATE_CONNECTOR_ACCOUNT_STATUS(TARVIK_ENUM_CASE) };

    std::string connectorID;
    Status status = Status::notConnected;
    std::set<std::string> grantedScopeIDs;
    std::optional<tarvik::Date> connectedAt;
    std::optional<std::string> connectedBy;

    // Only a connected account can be used; revoked and lapsed ones cannot.
    bool isUsable() const
    {
        return status == Status::connected;
    }
    bool has(const std::string& scopeID) const
    {
        return grantedScopeIDs.contains(scopeID);
    }

    friend bool operator==(const TarvikConnectorAccount&, const TarvikConnectorAccount&) = default;
};
TARVIK_ENUM_NAMES(TarvikConnectorAccount::Status, TARVIK_ENUMERATE_CONNECTOR_ACCOUNT_STATUS)

// Which resource of a connector the current project means.
struct TarvikConnectorProjectLink {
    std::string connectorID;
    // Present means linked, even when empty.
    std::optional<std::string> resourceID;
    std::optional<std::string> resourceLabel;

    bool isLinked() const { return resourceID.has_value(); }

    friend bool operator==(const TarvikConnectorProjectLink&, const TarvikConnectorProjectLink&) = default;
};

// What one step needs of one connector.
struct TarvikConnectorRequirement {
    std::string connectorID;
    std::set<std::string> scopeIDs;
    bool needsProjectLink = false;

    friend bool operator==(const TarvikConnectorRequirement&, const TarvikConnectorRequirement&) = default;
};

// The first thing that stands between a requirement and its use.
struct TarvikConnectorGap {
    struct None {
        friend bool operator==(const None&, const None&) = default;
    };
    struct NotConnected {
        std::string connectorID;
        friend bool operator==(const NotConnected&, const NotConnected&) = default;
    };
    struct MissingScopes {
        std::string connectorID;
        std::set<std::string> scopeIDs;
        friend bool operator==(const MissingScopes&, const MissingScopes&) = default;
    };
    struct ProjectNotLinked {
        std::string connectorID;
        friend bool operator==(const ProjectNotLinked&, const ProjectNotLinked&) = default;
    };

    std::variant<None, NotConnected, MissingScopes, ProjectNotLinked> value;

    bool needsPerson() const { return !std::holds_alternative<None>(value); }

    // Connection first, then scopes, then the project link; the caller passes the account and link
    // of the requirement's own connector.
    static TarvikConnectorGap assess(const TarvikConnectorRequirement& requirement,
                                     const std::optional<TarvikConnectorAccount>& account,
                                     const std::optional<TarvikConnectorProjectLink>& link);

    friend bool operator==(const TarvikConnectorGap&, const TarvikConnectorGap&) = default;
};

template <>
struct std::hash<TarvikConnectorAccount> {
    std::size_t operator()(const TarvikConnectorAccount& account) const noexcept;
};

template <>
struct std::hash<TarvikConnectorProjectLink> {
    std::size_t operator()(const TarvikConnectorProjectLink& link) const noexcept;
};

template <>
struct std::hash<TarvikConnectorRequirement> {
    std::size_t operator()(const TarvikConnectorRequirement& requirement) const noexcept;
};

template <>
struct std::hash<TarvikConnectorGap> {
    std::size_t operator()(const TarvikConnectorGap& gap) const noexcept;
};

// "connectedAt" and "connectedBy" may be missing or null; the others are required.
template <>
struct tarvik::json::Coding<TarvikConnectorAccount> {
    static Value encode(const TarvikConnectorAccount& account);
    static TarvikConnectorAccount decode(const Value& value, const Path& path);
};

// Only "connectorID" is required.
template <>
struct tarvik::json::Coding<TarvikConnectorProjectLink> {
    static Value encode(const TarvikConnectorProjectLink& link);
    static TarvikConnectorProjectLink decode(const Value& value, const Path& path);
};

// Every key is required.
template <>
struct tarvik::json::Coding<TarvikConnectorRequirement> {
    static Value encode(const TarvikConnectorRequirement& requirement);
    static TarvikConnectorRequirement decode(const Value& value, const Path& path);
};
