#pragma once

#include <exception>
#include <optional>
#include <string>

// Where the hosted backend lives and which publishable key every call to it presents. Every client
// of the backend takes the address and the key from here.
//
// The address comes from TARVIK_BACKEND_URL (an http or https address; anything else is ignored),
// by default the local backend at http://127.0.0.1:54321. The key comes from TARVIK_BACKEND_KEY, or
// else from the key file the local backend keeps in its data folder; no key is compiled in.
class TarvikSupabaseConfig {
public:
    static constexpr const char* defaultProjectURL = "http://127.0.0.1:54321";
    static constexpr const char* callbackScheme = "viruviredaro";
    static constexpr const char* callbackURL = "viruviredaro://auth-callback";
    // The maker's web domain, and its site: agent links ("/agent") and shared app links ("/a/")
    // point there, and published web names are served under the domain.
    static constexpr const char* makerDomain = "viruviredaro.app";
    static constexpr const char* makerSite = "https://viruviredaro.app";
    // Where the person's feedback mail goes.
    static constexpr const char* supportAddress = "support@viruviredaro.app";

    // The project's address without a trailing slash; hosted addresses append a path such as
    // "/auth/v1/user" to it. Read at each use, so a test can point it at its own server.
    static std::string projectURL();
    // The publishable key, or nothing when none is set.
    static std::optional<std::string> anonKey();
    static bool isConfigured() { return anonKey().has_value(); }
    // The device link's relay: the project address with the path "/functions/v1/link", over "wss",
    // or "ws" when the project itself is plain http (the local backend has no TLS).
    static std::string linkRelayURL();
};

// The failure of the sign-in clients.
class TarvikSupabaseError : public std::exception {
public:
    enum class Kind { message, notConfigured, cancelled };

    static TarvikSupabaseError message(std::string text) { return {Kind::message, std::move(text)}; }
    static TarvikSupabaseError notConfigured() { return {Kind::notConfigured, {}}; }
    static TarvikSupabaseError cancelled() { return {Kind::cancelled, {}}; }

    Kind kind() const { return m_kind; }
    // The message case's payload; empty for the others.
    const std::string& text() const { return m_text; }
    // What the person is shown: the payload, the localized "not configured" sentence, or nothing
    // for a cancelled sign-in.
    std::optional<std::string> errorDescription() const;
    const char* what() const noexcept override;

private:
    TarvikSupabaseError(Kind kind, std::string text);

    Kind m_kind;
    std::string m_text;
    std::string m_what;
};
