#pragma once

#include "TarvikPlatform/EnumNames.hpp"

#include <exception>
#include <optional>
#include <string>

// How the person signed in. E-mail code sign-ins have a case of their own.
#define TARVIK_ENUMERATE_AUTH_PROVIDER(X) X(apple) X(google) X(email)
enum class TarvikAuthProvider { TARVIK_ENUMERATE_AUTH_PROVIDER(TARVIK_ENUM_CASE) };
TARVIK_ENUM_NAMES(TarvikAuthProvider, TARVIK_ENUMERATE_AUTH_PROVIDER)

// The provider's name as shown to the person.
std::string localizedName(TarvikAuthProvider provider);

// The signed-in person's account record.
struct TarvikAccount {
    TarvikAuthProvider provider = TarvikAuthProvider::google;
    std::string userID;
    std::string name;
    std::string email;
    std::optional<std::string> pictureURL;
    std::string handle;

    // A new record; the handle is stored normalised.
    static TarvikAccount make(TarvikAuthProvider provider, std::string userID, std::string name, std::string email,
                              std::optional<std::string> pictureURL, std::string_view handle);

    std::string displayName() const;
    std::string initials() const;
    std::string suggestedHandle() const;

    friend bool operator==(const TarvikAccount&, const TarvikAccount&) = default;
};

// The first letters of the first two space-separated words, or the first letter of the text,
// upper-cased; letters are user-perceived characters.
std::string initialsOf(std::string_view text);

// The stored record, in the standard user defaults. Storing a record where none was stored sends a
// welcome notice for its address, once per address on this machine.
struct TarvikAccountStore {
    static std::optional<TarvikAccount> load();
    static void save(const std::optional<TarvikAccount>& account);
};

class TarvikAuthError : public std::exception {
public:
    enum class Kind { failed, cancelled, notConfigured };

    static TarvikAuthError failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static TarvikAuthError cancelled() { return {Kind::cancelled, {}}; }
    static TarvikAuthError notConfigured() { return {Kind::notConfigured, {}}; }

    Kind kind() const { return m_kind; }
    std::optional<std::string> errorDescription() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    TarvikAuthError(Kind kind, std::string text);

    Kind m_kind;
    std::string m_text;
    std::string m_what;
};

// The Google OAuth client of the application, from TARVIK_GOOGLE_CLIENT_ID; no client is built in.
struct TarvikGoogleConfig {
    static std::optional<std::string> clientID();
    static std::optional<std::string> redirectScheme();
    static bool isConfigured() { return clientID().has_value(); }
};
