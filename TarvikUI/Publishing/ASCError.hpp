#pragma once

#include <exception>
#include <string>

// What App Store Connect or the way to it refused, with the sentence the screens show.
class TarvikASCError : public std::exception {
public:
    enum class Kind { forbidden, apple, noCredentials, badPrivateKey, unauthorised, notFound, network };

    static TarvikASCError forbidden(std::string message) { return {Kind::forbidden, std::move(message)}; }
    static TarvikASCError apple(std::string message) { return {Kind::apple, std::move(message)}; }
    static TarvikASCError noCredentials() { return {Kind::noCredentials, {}}; }
    static TarvikASCError badPrivateKey() { return {Kind::badPrivateKey, {}}; }
    static TarvikASCError unauthorised() { return {Kind::unauthorised, {}}; }
    static TarvikASCError notFound() { return {Kind::notFound, {}}; }
    static TarvikASCError network() { return {Kind::network, {}}; }

    Kind kind() const { return m_kind; }
    // The payload of `forbidden` and `apple`; empty for the others.
    const std::string& message() const { return m_message; }
    // The message of `forbidden` and `apple`, a localized sentence for the others.
    std::string errorDescription() const;
    const char* what() const noexcept override { return m_message.c_str(); }

    friend bool operator==(const TarvikASCError& a, const TarvikASCError& b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    TarvikASCError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}

    Kind m_kind;
    std::string m_message;
};
