#pragma once

#include "TarvikMacApp/Pipeline/Tooling.hpp"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

// What one model call answered: its text, the token counts last reported and at most one tool call.
struct TarvikMacReply {
    std::string text;
    std::optional<std::int64_t> input;
    std::optional<std::int64_t> output;
    std::optional<TarvikMacTooling::Call> toolCall;
    friend bool operator==(const TarvikMacReply&, const TarvikMacReply&) = default;
};

// Why a model call failed, with the sentence the person is shown.
class TarvikMacRunError : public std::exception {
public:
    enum class Kind { http, transport, signedOut, unconfigured, empty };

    static TarvikMacRunError http(int status, std::string reason);
    static TarvikMacRunError transport(std::string message);
    // An answer that stopped before the provider's end of it: the connection, not the model, failed,
    // and another attempt may well get the whole answer.
    static TarvikMacRunError cutOff(std::string message);
    static TarvikMacRunError signedOut();
    // The session could not be renewed because nothing answered at the backend's address.
    static TarvikMacRunError backendUnreachable();
    static TarvikMacRunError unconfigured();
    static TarvikMacRunError empty();

    Kind kind() const { return m_kind; }
    // The status of an `http` failure; 0 for the other kinds.
    int status() const { return m_status; }
    // The reason of an `http` failure or the message of a `transport` failure; empty for the others.
    const std::string& text() const { return m_text; }
    bool isCutOff() const { return m_cutOff; }

    std::string errorDescription() const;
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const TarvikMacRunError& a, const TarvikMacRunError& b)
    {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_text == b.m_text && a.m_cutOff == b.m_cutOff;
    }

private:
    TarvikMacRunError(Kind kind, int status, std::string text, bool cutOff);

    Kind m_kind;
    int m_status;
    std::string m_text;
    bool m_cutOff;
    std::string m_description;
};
