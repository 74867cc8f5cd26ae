/*
 * Defines an exception that carries either a ready-made message or just the fact that the person
 * is signed out. The private constructor leaves the two factories as the way to create one.
 */
#pragma once

#include <exception>
#include <optional>
#include <string>

// The failure of table calls, of session renewal and of account deletion.
class TarvikChatSyncError : public std::exception {
public:
    enum class Kind { message, signedOut };

    static TarvikChatSyncError message(std::string text) { return {Kind::message, std::move(text)}; }
    // text() is empty for this kind; errorDescription() supplies the wording.
    static TarvikChatSyncError signedOut() { return {Kind::signedOut, {}}; }

    Kind kind() const { return m_kind; }
    const std::string& text() const { return m_text; }
    std::optional<std::string> errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    TarvikChatSyncError(Kind kind, std::string text);

    Kind m_kind;
    std::string m_text;
    // Held as a member because what() returns a pointer into it.
    std::string m_what;
};
