#pragma once

#include "TarvikPlatform/Crypto.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

// The IDs of the key kept in the keychain, read without its private part.
struct TarvikASCStoredKey {
    std::string keyID;
    std::string issuerID;
    friend bool operator==(const TarvikASCStoredKey&, const TarvikASCStoredKey&) = default;
};

// The person's own App Store Connect API key, kept in the keychain one item per field.
struct TarvikASCCredentials {
    std::string keyID;
    // Empty for an individual key.
    std::string issuerID;
    // The private part as pasted; never shown, logged or read back into an editor.
    std::string privateKeyPEM;

    // The largest private key text accepted: a P-256 key in PEM takes a few hundred bytes.
    static constexpr std::size_t largestPrivateKey = 16 * 1024;

    TarvikASCCredentials();
    // Key and issuer IDs lose white space and line breaks at both ends; the key text is kept as given.
    TarvikASCCredentials(std::string_view keyID, std::string_view issuerID, std::string privateKeyPEM);

    // True when the issuer ID is empty once spaces and tabs are gone from its ends.
    bool isIndividual() const;

    static std::optional<TarvikASCCredentials> stored();
    // Which key is kept, when `stored` would find one, without reading the private key: for the
    // screens, which only show whether and which key is kept.
    static std::optional<TarvikASCStoredKey> storedKey();
    void store() const;
    static void forget();

    // The private key read from `privateKeyPEM`: read on first use and kept for later tokens by
    // this value and its copies, read anew when the text has changed; nothing when it is not an
    // unencrypted P-256 private key of at most `largestPrivateKey` bytes.
    std::optional<tarvik::crypto::P256SigningKey> signingKey() const;

    // The three texts; the key read from them is not part of the value.
    friend bool operator==(const TarvikASCCredentials& left, const TarvikASCCredentials& right)
    {
        return left.keyID == right.keyID && left.issuerID == right.issuerID &&
               left.privateKeyPEM == right.privateKeyPEM;
    }

private:
    struct ReadKey;
    std::shared_ptr<ReadKey> m_readKey;
};

// The short-lived token that authorises one App Store Connect request.
namespace TarvikASCToken {

// Header, claims and raw P-256 signature, each Base64url-encoded. Throws badPrivateKey when the key
// is not an unencrypted P-256 private key of at most `largestPrivateKey` bytes.
std::string sign(const TarvikASCCredentials& credentials, tarvik::Date now);

// The value as compact JSON with its keys sorted, Base64url-encoded without fill characters.
std::string base64URL(const tarvik::json::Value& value);

} // namespace TarvikASCToken
