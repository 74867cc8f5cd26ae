#pragma once

#include <exception>
#include <string>

// The generation service's failure: an HTTP status, a rejection in its own answer, a job it did
// not start, no stored key, or an answer that did not read.
class TarvikKieError : public std::exception {
public:
    enum class Kind { http, rejected, noTask, noKey, decoding };

    // An HTTP status outside 2xx (0: no HTTP answer at all) and the body as text.
    static TarvikKieError http(int code, std::string message) { return {Kind::http, code, std::move(message)}; }
    static TarvikKieError rejected(int code, std::string message) { return {Kind::rejected, code, std::move(message)}; }
    // The reply that named no job, as text.
    static TarvikKieError noTask(std::string text) { return {Kind::noTask, 0, std::move(text)}; }
    static TarvikKieError noKey() { return {Kind::noKey, 0, {}}; }
    static TarvikKieError decoding() { return {Kind::decoding, 0, {}}; }

    Kind kind() const { return m_kind; }
    // The status or rejection code of `http` and `rejected`; 0 for the others.
    int code() const { return m_code; }
    const std::string& message() const { return m_message; }

    std::string errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const TarvikKieError& a, const TarvikKieError& b)
    {
        return a.m_kind == b.m_kind && a.m_code == b.m_code && a.m_message == b.m_message;
    }

private:
    TarvikKieError(Kind kind, int code, std::string message)
        : m_kind(kind), m_code(code), m_message(std::move(message)), m_what(errorDescription())
    {}

    Kind m_kind;
    int m_code;
    std::string m_message;
    std::string m_what;
};
