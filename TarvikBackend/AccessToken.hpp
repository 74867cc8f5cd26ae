#pragma once

#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::backend {

// What a signed access token says about its bearer.
struct AccessClaims {
    std::string userID;
    std::string email;
    std::string sessionID;
    Date expires;
    friend bool operator==(const AccessClaims&, const AccessClaims&) = default;
};

// Access tokens are JSON Web Tokens signed with HMAC-SHA-256 under the installation's secret.
// The algorithm is fixed: a token naming any other ("none" included) is refused, whatever it says.
class AccessTokenSigner {
public:
    explicit AccessTokenSigner(std::string secret) : m_secret(std::move(secret)) {}

    std::string sign(const AccessClaims& claims, Date issued) const;
    // The claims of a well-formed, correctly signed token that has not expired at `now`.
    std::optional<AccessClaims> verify(std::string_view token, Date now) const;

private:
    std::string signature(std::string_view signedPart) const;
    std::string m_secret;
};

// HMAC-SHA-256 of `data` under `key`, written as URL-safe Base64.
std::string hmacSha256(std::string_view key, std::string_view data);

// `count` bytes from the system's secure random source, written as URL-safe Base64.
std::string randomToken(std::size_t count);
// `count` characters drawn evenly from `alphabet` with the secure random source.
std::string randomText(std::size_t count, std::string_view alphabet);

} // namespace tarvik::backend
