/*
 * Carries a builder failure as one exception type, with a variant telling the cases apart and
 * holding the data each one needs. The readable text is made when the error is constructed, and
 * both errorDescription and what hand out that stored string. Code that reacts to a failure should
 * look at kind, since the text is localized.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

// The one error of the builder agent; what the person reads is `errorDescription`.
class TarvikAgentError : public std::exception {
public:
    struct Unauthorised {
        std::string provider;
        friend bool operator==(const Unauthorised&, const Unauthorised&) = default;
    };
    struct RateLimited {
        std::optional<std::int64_t> retryAfter;
        friend bool operator==(const RateLimited&, const RateLimited&) = default;
    };
    struct Unreadable {
        std::string message;
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };
    // The message is shown to the person word for word, as in Unreadable and Api, so it has to be
    // readable when the error is made.
    struct Network {
        std::string message;
        friend bool operator==(const Network&, const Network&) = default;
    };
    struct Api {
        std::string message;
        friend bool operator==(const Api&, const Api&) = default;
    };
    struct ModelUnavailable {
        std::string model;
        friend bool operator==(const ModelUnavailable&, const ModelUnavailable&) = default;
    };
    struct MissingProviderKey {
        std::string provider;
        friend bool operator==(const MissingProviderKey&, const MissingProviderKey&) = default;
    };
    struct NoKey {
        friend bool operator==(const NoKey&, const NoKey&) = default;
    };
    struct Overloaded {
        friend bool operator==(const Overloaded&, const Overloaded&) = default;
    };
    struct Refused {
        friend bool operator==(const Refused&, const Refused&) = default;
    };
    struct Truncated {
        friend bool operator==(const Truncated&, const Truncated&) = default;
    };
    using Kind = std::variant<Unauthorised, RateLimited, Unreadable, Network, Api, ModelUnavailable, MissingProviderKey,
                              NoKey, Overloaded, Refused, Truncated>;

    TarvikAgentError(Kind kind);

    const Kind& kind() const { return m_kind; }
    // The localized sentence for the person; the message itself for the cases that carry one.
    const std::string& errorDescription() const { return m_description; }
    // The pointer belongs to this object and dies with it; copy the text to keep it longer.
    const char* what() const noexcept override { return m_description.c_str(); }

    // The text is left out: it follows from the kind.
    friend bool operator==(const TarvikAgentError& a, const TarvikAgentError& b) { return a.m_kind == b.m_kind; }

private:
    // Must stay declared before m_description: members are initialised in declaration order, and
    // the description is computed from m_kind.
    Kind m_kind;
    std::string m_description;
};
