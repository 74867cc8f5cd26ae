#pragma once

#include <exception>
#include <optional>
#include <string>

// The builder agent's one error: what went wrong on the way to a model or in its answer. Its
// description is what the person is shown.
class TarvikAgentError : public std::exception {
public:
    enum class Kind {
        unauthorised,
        rateLimited,
        unreadable,
        network,
        api,
        modelUnavailable,
        missingProviderKey,
        noKey,
        overloaded,
        refused,
        truncated
    };

    static TarvikAgentError unauthorised(std::string provider) { return {Kind::unauthorised, std::move(provider)}; }
    static TarvikAgentError rateLimited(std::optional<int> retryAfter)
    {
        TarvikAgentError error(Kind::rateLimited, {});
        error.m_retryAfter = retryAfter;
        error.m_what = error.errorDescription();
        return error;
    }
    static TarvikAgentError unreadable(std::string message) { return {Kind::unreadable, std::move(message)}; }
    static TarvikAgentError network(std::string message) { return {Kind::network, std::move(message)}; }
    static TarvikAgentError api(std::string message) { return {Kind::api, std::move(message)}; }
    static TarvikAgentError modelUnavailable(std::string model) { return {Kind::modelUnavailable, std::move(model)}; }
    static TarvikAgentError missingProviderKey(std::string provider)
    {
        return {Kind::missingProviderKey, std::move(provider)};
    }
    static TarvikAgentError noKey() { return {Kind::noKey, {}}; }
    static TarvikAgentError overloaded() { return {Kind::overloaded, {}}; }
    static TarvikAgentError refused() { return {Kind::refused, {}}; }
    static TarvikAgentError truncated() { return {Kind::truncated, {}}; }

    Kind kind() const { return m_kind; }
    // The text payload: the provider, the message or the model; empty for the cases without one.
    const std::string& text() const { return m_text; }
    const std::optional<int>& retryAfter() const { return m_retryAfter; }

    // The localized sentence of the case, or the message itself for the cases that carry one.
    std::string errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const TarvikAgentError& a, const TarvikAgentError& b)
    {
        return a.m_kind == b.m_kind && a.m_text == b.m_text && a.m_retryAfter == b.m_retryAfter;
    }

private:
    TarvikAgentError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text))
    {
        m_what = errorDescription();
    }

    Kind m_kind;
    std::string m_text;
    std::optional<int> m_retryAfter;
    std::string m_what;
};
