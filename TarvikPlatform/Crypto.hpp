#pragma once

#include "TarvikPlatform/Base64.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

struct evp_pkey_st;

namespace tarvik::crypto {

using ByteView = std::span<const std::uint8_t>;

ByteView bytesOf(std::string_view text);

// HKDF with SHA-256 (RFC 5869): `length` bytes from the input keying material, salt and info.
Bytes hkdfSha256(ByteView keyMaterial, ByteView salt, ByteView info, std::size_t length);
Bytes hmacSha256(ByteView key, ByteView message);
// Compares in time that does not depend on where the inputs differ.
bool equalSecrets(ByteView left, ByteView right);
// Overwrites a secret in a way the compiler keeps, then empties it.
void wipe(Bytes& secret);

// AES-256-GCM with a 12-byte nonce: the ciphertext followed by the 16-byte tag.
Bytes aes256GcmSeal(ByteView key, ByteView nonce, ByteView plaintext, ByteView additionalData);
// The plaintext, or nothing when the tag does not verify under the key, nonce and data.
std::optional<Bytes> aes256GcmOpen(ByteView key, ByteView nonce, ByteView sealed, ByteView additionalData);

// A P-256 private key read once from PEM, for ECDSA signatures over SHA-256. Reading the PEM costs
// many times one signature, so a key signing again and again is read once and kept. Copies share
// the one key, which stays in this process's memory: nothing here writes, prints or exports it.
// Signing with one key from several threads at once is safe.
class P256SigningKey {
public:
    // The key of an unencrypted PEM private key of the curve prime256v1, PKCS#8 or SEC1; nothing
    // when it is anything else (another curve or kind, a public key, an encrypted or damaged block).
    static std::optional<P256SigningKey> fromPem(std::string_view privateKeyPem);

    // The signature as the raw 32-byte r followed by the 32-byte s (as JSON Web Tokens carry it).
    Bytes sign(ByteView message) const;

private:
    explicit P256SigningKey(std::shared_ptr<const evp_pkey_st> key) : m_key(std::move(key)) {}

    std::shared_ptr<const evp_pkey_st> m_key;
};

} // namespace tarvik::crypto
