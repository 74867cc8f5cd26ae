/*
 * Signs and checks three-part access tokens and draws random text from the system's secure source.
 * AccessTokenSigner::sign and verify both sign through hmacSha256 under the same secret, so a
 * token passes only where that secret is shared. verify works from the outside in: the shape, the
 * named algorithm, the signature, and only then the claims and the expiry. It reads no database,
 * so whether the session still exists is for the caller to check.
 */
#include "TarvikBackend/AccessToken.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Random.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace tarvik::backend {
namespace {

// Bad Base64, bad JSON and JSON that is not an object all end as nullopt, so verify refuses a
// garbled token instead of throwing.
std::optional<json::Value> decodeSegment(std::string_view segment)
{
    const auto bytes = base64UrlDecode(segment);
    if (!bytes)
        return std::nullopt;
    try {
        json::Value value = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (value.is_object())
            return value;
    } catch (const std::exception&) {}
    return std::nullopt;
}

} // namespace

std::string hmacSha256(std::string_view key, std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), digest, &length);
    return base64UrlEncode(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string AccessTokenSigner::signature(std::string_view signedPart) const
{
    return hmacSha256(m_secret, signedPart);
}

std::string AccessTokenSigner::sign(const AccessClaims& claims, Date issued) const
{
    const json::Value header = {{"alg", "HS256"}, {"typ", "JWT"}};
    // Both times are floored to whole seconds, because verify accepts only an integer "exp". An
    // expiry of 1000.7 is written as 1000, so the token ends up to a second early, never late.
    const json::Value payload = {{"sub", claims.userID},
                                 {"email", claims.email},
                                 {"session_id", claims.sessionID},
                                 {"role", "authenticated"},
                                 {"aud", "authenticated"},
                                 {"iat", static_cast<std::int64_t>(std::floor(issued.unixSeconds()))},
                                 {"exp", static_cast<std::int64_t>(std::floor(claims.expires.unixSeconds()))}};
    const std::string signedPart = base64UrlEncode(json::dump(header)) + "." + base64UrlEncode(json::dump(payload));
    return signedPart + "." + signature(signedPart);
}

std::optional<AccessClaims> AccessTokenSigner::verify(std::string_view token, Date now) const
{
    // In "a.b.c" the dots are at 1 and 3: the signed part is "a.b", the payload "b" and the
    // signature "c". One dot or three is refused.
    const auto firstDot = token.find('.');
    const auto secondDot = firstDot == std::string_view::npos ? firstDot : token.find('.', firstDot + 1);
    if (secondDot == std::string_view::npos || token.find('.', secondDot + 1) != std::string_view::npos)
        return std::nullopt;
    const std::string_view signedPart = token.substr(0, secondDot);
    const auto header = decodeSegment(token.substr(0, firstDot));
    if (!header || header->value("alg", json::Value()) != "HS256")
        return std::nullopt;
    const std::string expected = signature(signedPart);
    const std::string_view given = token.substr(secondDot + 1);
    // CRYPTO_memcmp takes the same time wherever the texts differ, but reads the full length of
    // both, so the sizes must be compared first.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
        return std::nullopt;
    const auto payload = decodeSegment(token.substr(firstDot + 1, secondDot - firstDot - 1));
    if (!payload)
        return std::nullopt;
    const auto text = [&](const char* key) -> const std::string* {
        const auto found = payload->find(key);
        return found != payload->end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
    };
    const auto expiry = payload->find("exp");
    if (!text("sub") || !text("email") || !text("session_id") || expiry == payload->end() ||
        !expiry->is_number_integer())
        return std::nullopt;
    const Date expires = Date::fromUnix(static_cast<double>(expiry->get<std::int64_t>()));
    // A token is already refused at the exact second of its expiry.
    if (expires <= now)
        return std::nullopt;
    return AccessClaims{*text("sub"), *text("email"), *text("session_id"), expires};
}

std::string randomToken(std::size_t count)
{
    return base64UrlEncode(randomBytes(count));
}

// With ten digits the limit is 250: byte 137 gives index 7, and byte 253 is skipped. The alphabet
// must hold 1 to 256 characters, since none would divide by zero and more would make the limit 0,
// so the loop would never end.
std::string randomText(std::size_t count, std::string_view alphabet)
{
    // Bytes at or above the largest multiple of the alphabet's size are drawn again, so every
    // character is equally likely.
    const std::size_t limit = 256 - 256 % alphabet.size();
    std::string text;
    while (text.size() < count) {
        for (std::uint8_t byte : randomBytes(count)) {
            if (byte < limit && text.size() < count)
                text += alphabet[byte % alphabet.size()];
        }
    }
    return text;
}

} // namespace tarvik::backend
