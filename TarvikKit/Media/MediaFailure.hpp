#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// The ways asking the generation service to make something fails. Errors of the network or of a
// cancelled wait are not wrapped in this type: they reach the caller as they are.
class TarvikMediaFailure : public std::exception {
public:
    // In declaration order, which the hash feeds.
    enum class Kind { noKey, refused, noTask, jobFailed, transport, timedOut, unsupported };

    static TarvikMediaFailure noKey() { return {Kind::noKey, 0, {}}; }
    static TarvikMediaFailure refused(std::int64_t code, std::string message)
    {
        return {Kind::refused, code, std::move(message)};
    }
    // The reply body as text (empty when it is not UTF-8).
    static TarvikMediaFailure noTask(std::string body) { return {Kind::noTask, 0, std::move(body)}; }
    static TarvikMediaFailure jobFailed(std::string reason) { return {Kind::jobFailed, 0, std::move(reason)}; }
    // "HTTP " and the status, or "unreadable reply".
    static TarvikMediaFailure transport(std::string detail) { return {Kind::transport, 0, std::move(detail)}; }
    static TarvikMediaFailure timedOut(std::int64_t afterSeconds) { return {Kind::timedOut, afterSeconds, {}}; }
    static TarvikMediaFailure unsupported(std::string name) { return {Kind::unsupported, 0, std::move(name)}; }

    Kind kind() const { return m_kind; }
    // The refusal's code, or the seconds waited of `timedOut`; 0 for the others.
    std::int64_t number() const { return m_number; }
    // The refusal's message, the reply body, the reason, the detail or the name.
    const std::string& text() const { return m_text; }

    // Only a failure to get an answer at all may go away by itself.
    bool isTransient() const { return m_kind == Kind::transport; }
    std::size_t hash() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const TarvikMediaFailure& a, const TarvikMediaFailure& b)
    {
        return a.m_kind == b.m_kind && a.m_number == b.m_number && a.m_text == b.m_text;
    }

private:
    TarvikMediaFailure(Kind kind, std::int64_t number, std::string text);

    Kind m_kind;
    std::int64_t m_number;
    std::string m_text;
    std::string m_what;
};
