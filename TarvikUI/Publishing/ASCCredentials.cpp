/*
 * Keeps an App Store Connect key in the keychain and signs ES256 tokens with it. A token starts at
 * `sign`, which asks the credentials for their parsed key, puts header and claims in order through
 * `base64URL` and signs the joined text. The parsed key sits in a block shared by all copies of a
 * credentials value and guarded by a mutex, so parsing is repeated only when the text differs from
 * the one last read.
 */
#include "TarvikUI/Publishing/ASCCredentials.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Crypto.hpp"
#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Publishing/ASCError.hpp"

#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace ascKeychain {

constexpr std::string_view keyIDAccount = "asc.keyID";
constexpr std::string_view issuerIDAccount = "asc.issuerID";
constexpr std::string_view privateKeyAccount = "asc.privateKey";
constexpr std::int64_t tokenLifetime = 1140;

// Keys in byte order at every level, the order a JSON Web Token's parts are written in here.
tarvik::json::Value sortedKeys(const tarvik::json::Value& value)
{
    if (value.is_array()) {
        tarvik::json::Value array = tarvik::json::Value::array();
        for (const auto& element : value)
            array.push_back(sortedKeys(element));
        return array;
    }
    if (!value.is_object())
        return value;
    // std::map puts the keys in byte order, and its pointers refer into `value`, which is not
    // changed meanwhile. An object {b: 1, a: {d: 2, c: 3}} comes out as {a: {c: 3, d: 2}, b: 1}.
    std::map<std::string, const tarvik::json::Value*> members;
    for (auto member = value.begin(); member != value.end(); ++member)
        members.emplace(member.key(), &member.value());
    tarvik::json::Value object = tarvik::json::Value::object();
    for (const auto& [key, member] : members)
        object[key] = sortedKeys(*member);
    return object;
}

} // namespace ascKeychain

// The key last read for a credentials value and its copies, with the digest of the text it was read
// from, so that a changed text is never signed with the old key.
struct TarvikASCCredentials::ReadKey {
    std::mutex mutex;
    // Empty until the first read. A digest with no key beside it means that the text was read and
    // gave no usable key, so it is not parsed again.
    std::optional<std::array<std::uint8_t, 32>> digest;
    std::optional<tarvik::crypto::P256SigningKey> key;
};

// Both constructors create the shared block, as `signingKey` uses it without a null check. A
// moved-from value has given its block away and must not be asked for a key.
TarvikASCCredentials::TarvikASCCredentials() : m_readKey(std::make_shared<ReadKey>())
{}

TarvikASCCredentials::TarvikASCCredentials(std::string_view keyID, std::string_view issuerID, std::string privateKeyPEM)
    : keyID(tarvik::text::trimmingWhitespaceAndNewlines(keyID)),
      issuerID(tarvik::text::trimmingWhitespaceAndNewlines(issuerID)),
      privateKeyPEM(std::move(privateKeyPEM)),
      m_readKey(std::make_shared<ReadKey>())
{}

std::optional<tarvik::crypto::P256SigningKey> TarvikASCCredentials::signingKey() const
{
    using namespace ascKeychain;
    const std::string pem = tarvik::text::trimmingWhitespaceAndNewlines(privateKeyPEM);
    if (pem.size() > largestPrivateKey)
        return std::nullopt;
    // Taken after trimming, so line breaks added around the key do not count as a change.
    const auto digest = tarvik::sha256(pem);
    std::lock_guard lock(m_readKey->mutex);
    if (m_readKey->digest != digest) {
        // The digest is written second: if reading throws, the old digest stays and the next call
        // tries again.
        m_readKey->key = tarvik::crypto::P256SigningKey::fromPem(pem);
        m_readKey->digest = digest;
    }
    return m_readKey->key;
}

bool TarvikASCCredentials::isIndividual() const
{
    using namespace ascKeychain;
    // Trimmed here as well because `issuerID` is public and can be set after the constructor has
    // cleaned it.
    return tarvik::text::trimmingSpacesAndTabs(issuerID).empty();
}

std::optional<TarvikASCStoredKey> TarvikASCCredentials::storedKey()
{
    using namespace ascKeychain;
    auto keyID = TarvikKeychain::get(keyIDAccount);
    if (!keyID || keyID->empty() || !TarvikKeychain::holds(privateKeyAccount))
        return std::nullopt;
    const TarvikASCCredentials named(*keyID, TarvikKeychain::get(issuerIDAccount).value_or(""), "");
    return TarvikASCStoredKey{named.keyID, named.issuerID};
}

std::optional<TarvikASCCredentials> TarvikASCCredentials::stored()
{
    using namespace ascKeychain;
    const auto keyID = TarvikKeychain::get(keyIDAccount);
    if (!keyID || keyID->empty())
        return std::nullopt;
    auto privateKey = TarvikKeychain::get(privateKeyAccount);
    if (!privateKey || privateKey->empty())
        return std::nullopt;
    return TarvikASCCredentials(*keyID, TarvikKeychain::get(issuerIDAccount).value_or(""), std::move(*privateKey));
}

void TarvikASCCredentials::store() const
{
    using namespace ascKeychain;
    TarvikKeychain::set(keyID, keyIDAccount);
    // Written even when empty: skipping it would leave an earlier key's issuer beside the new key
    // ID, and `stored` would pair the two.
    TarvikKeychain::set(issuerID, issuerIDAccount);
    TarvikKeychain::set(privateKeyPEM, privateKeyAccount);
}

void TarvikASCCredentials::forget()
{
    using namespace ascKeychain;
    TarvikKeychain::remove(keyIDAccount);
    TarvikKeychain::remove(issuerIDAccount);
    TarvikKeychain::remove(privateKeyAccount);
}

namespace TarvikASCToken {

std::string sign(const TarvikASCCredentials& credentials, tarvik::Date now)
{
    using namespace ascKeychain;
    const auto key = credentials.signingKey();
    if (!key)
        throw TarvikASCError::badPrivateKey();
    // Rounded down to whole seconds, so the token is not dated ahead of `now`. A time of 1000.9
    // gives iat 1000 and exp 2140, a life of 19 minutes.
    const auto issuedAt = static_cast<std::int64_t>(std::floor(now.unixSeconds()));
    tarvik::json::Value header = {{"alg", "ES256"}, {"kid", credentials.keyID}, {"typ", "JWT"}};
    tarvik::json::Value claims = {{"aud", "appstoreconnect-v1"}, {"iat", issuedAt}, {"exp", issuedAt + tokenLifetime}};
    // An individual key has no issuer to name, so `sub` takes its place; a token carries exactly
    // one of the two claims.
    if (credentials.isIndividual())
        claims["sub"] = "user";
    else
        claims["iss"] = credentials.issuerID;
    // The signature covers exactly these bytes, so the same string is both signed and sent. Any
    // change to it afterwards would make the signature fail.
    const std::string signingInput = base64URL(header) + "." + base64URL(claims);
    return signingInput + "." + tarvik::base64UrlEncode(key->sign(tarvik::crypto::bytesOf(signingInput)));
}

std::string base64URL(const tarvik::json::Value& value)
{
    using namespace ascKeychain;
    return tarvik::base64UrlEncode(tarvik::json::dump(sortedKeys(value)));
}

} // namespace TarvikASCToken
