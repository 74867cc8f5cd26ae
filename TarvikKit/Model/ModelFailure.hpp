/*
 * Defines the exception that carries one kind of failure, with the data of that kind, beside a
 * text built from it once. Throwers use the named factories; handlers ask the yes-or-no questions
 * or visit the case itself. To alter a failure, the gateway copies the case out, removes the key
 * from its text and constructs a new failure, which keeps case and text in step.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>

// The ways a model call fails, thrown by the gateway, a transport or an adapter.
class TarvikModelFailure : public std::exception {
public:
    // Covers a key that is absent, found by the gateway before anything is sent, and one the
    // provider turns down, as with a 401 or 403 from Gemini.
    struct NoCredentials {
        std::string provider;
        friend bool operator==(const NoCredentials&, const NoCredentials&) = default;
    };
    struct RateLimited {
        std::string provider;
        // Empty when no delay is known, as from the Gemini adapter; the description then says
        // "none".
        std::optional<double> retryAfter;
        friend bool operator==(const RateLimited&, const RateLimited&) = default;
    };
    struct ModelUnavailable {
        std::string provider;
        // The requested model's id when the gateway has no adapter for the provider, but the
        // provider's error text when the Gemini adapter reports a 404 or a 5xx.
        std::string model;
        friend bool operator==(const ModelUnavailable&, const ModelUnavailable&) = default;
    };
    struct ContextTooLong {
        std::optional<std::int64_t> limit;
        friend bool operator==(const ContextTooLong&, const ContextTooLong&) = default;
    };
    struct Unsupported {
        std::string feature;
        std::string model;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    struct RefusedByProvider {
        std::string message;
        friend bool operator==(const RefusedByProvider&, const RefusedByProvider&) = default;
    };
    // The gateway also turns any other standard exception thrown while sending into this case,
    // with its what() as the message.
    struct Network {
        std::string message;
        friend bool operator==(const Network&, const Network&) = default;
    };
    struct MalformedReply {
        std::string message;
        friend bool operator==(const MalformedReply&, const MalformedReply&) = default;
    };
    // The call cannot be made until the person acts (signs in again, or uses a build that has a
    // backend); `message` is the sentence that tells them.
    struct PersonNeeded {
        std::string message;
        friend bool operator==(const PersonNeeded&, const PersonNeeded&) = default;
    };
    using Case = std::variant<NoCredentials, RateLimited, ModelUnavailable, ContextTooLong, Unsupported,
                              RefusedByProvider, Network, MalformedReply, PersonNeeded>;

    // Takes a ready case, as the gateway has after cleaning one; explicit, so a case does not turn
    // into a failure unasked.
    explicit TarvikModelFailure(Case value);

    static TarvikModelFailure noCredentials(std::string provider);
    static TarvikModelFailure rateLimited(std::string provider, std::optional<double> retryAfter = std::nullopt);
    static TarvikModelFailure modelUnavailable(std::string provider, std::string model);
    static TarvikModelFailure contextTooLong(std::optional<std::int64_t> limit = std::nullopt);
    static TarvikModelFailure unsupported(std::string feature, std::string model);
    static TarvikModelFailure refusedByProvider(std::string message);
    static TarvikModelFailure network(std::string message);
    static TarvikModelFailure malformedReply(std::string message);
    static TarvikModelFailure personNeeded(std::string message);

    const Case& value() const { return m_value; }
    bool isTransient() const;
    bool needsAPerson() const;

    // The case and its payload, e.g. `network("timed out")`.
    const char* what() const noexcept override { return m_description.c_str(); }

    // The description is left out because it follows from the case alone.
    friend bool operator==(const TarvikModelFailure& a, const TarvikModelFailure& b) { return a.m_value == b.m_value; }

private:
    // Must stay ahead of m_description, which the constructor computes from it: members are
    // initialised in the order of declaration.
    Case m_value;
    std::string m_description;
};
