#pragma once

#include "TarvikBackend/AccessToken.hpp"
#include "TarvikBackend/Exchange.hpp"
#include "TarvikPlatform/Time.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace tarvik::backend {

class Mailer;
class Store;
class Wallets;

// Sign-in by e-mail code, sessions with rotating refresh tokens, and the browser sign-in page.
class Auth {
public:
    static constexpr int codesPerAddressPerHour = 5;
    // However many addresses ask, so that unsigned requests cannot fill the database.
    static constexpr int codesPerHour = 200;
    static constexpr int attemptsPerCode = 5;
    static constexpr double codeLifetime = 600;
    // A rotated refresh token shown again this soon is a lost answer or a racing renewal, not theft.
    static constexpr double reuseGrace = 10;
    static constexpr const char* callbackLink = "viruviredaro://auth-callback";
    // Where a browser sign-in hands its tokens: the application's own link a request names, else
    // `callbackLink`. Tokens never go to an address a request names, which would give them to
    // whoever wrote that link.
    static std::string callbackFor(const std::string& redirect);
    // GET /auth/v1/verify, the e-mail link: 303 to `callbackFor(redirect)` with the error fragment of
    // a link that is not valid, since this server sends no links that could be.
    static ServerResponse expiredLink(const std::string& redirect);

    // `codeKey` keys the stored form of sign-in codes, so that a copy of the database alone cannot
    // tell them.
    Auth(Store& store, Wallets& wallets, const Mailer& mailer, AccessTokenSigner signer, std::string codeKey,
         const Clock& clock, std::chrono::seconds accessLifetime)
        : m_store(store),
          m_wallets(wallets),
          m_mailer(mailer),
          m_signer(std::move(signer)),
          m_codeKey(std::move(codeKey)),
          m_clock(clock),
          m_accessLifetime(accessLifetime)
    {}

    // POST /auth/v1/otp: {"email", "create_user"}. Blocks while a mail is sent.
    ServerResponse sendCode(const ServerRequest& request);
    // POST /auth/v1/verify: {"email", "token", "type": "email"}.
    ServerResponse verify(const ServerRequest& request);
    // POST /auth/v1/token?grant_type=refresh_token: {"refresh_token"}.
    ServerResponse token(const ServerRequest& request);
    // GET /auth/v1/user with the access token.
    ServerResponse user(const ServerRequest& request);
    // POST /auth/v1/logout?scope=local|global|others with the access token: ends this session,
    // every session of the user, or every other one, refresh tokens and all.
    ServerResponse logout(const ServerRequest& request);
    // GET and POST /auth/v1/authorize: the browser sign-in page. Blocks while a mail is sent.
    ServerResponse authorizePage(const ServerRequest& request);

    // The bearer of a valid access token whose session still exists.
    std::optional<AccessClaims> authenticate(const ServerRequest& request) const;

    // Removes the user and everything that belongs to them.
    void deleteAccount(const std::string& userID);

private:
    struct Refusal {
        int status;
        std::string message;
    };
    struct Tokens {
        std::string access;
        std::string refresh;
        AccessClaims claims;
    };

    std::optional<Refusal> issueCode(const std::string& email, bool createUser);
    std::variant<Tokens, Refusal> checkCode(const std::string& email, const std::string& code);
    Tokens startSession(const std::string& userID, const std::string& email);
    Tokens tokensFor(const std::string& sessionID, const std::string& userID, const std::string& email);
    ServerResponse tokenAnswer(const Tokens& tokens) const;
    double now() const { return m_clock.now().unixSeconds(); }
    std::string codeHash(const std::string& email, const std::string& code) const;

    Store& m_store;
    Wallets& m_wallets;
    const Mailer& m_mailer;
    AccessTokenSigner m_signer;
    std::string m_codeKey;
    const Clock& m_clock;
    std::chrono::seconds m_accessLifetime;
};

// Trimmed and lower-cased; nullopt when it does not look like an address.
std::optional<std::string> normalisedEmail(std::string_view text);

} // namespace tarvik::backend
