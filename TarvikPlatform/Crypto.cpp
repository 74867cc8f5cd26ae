/*
 * Wraps OpenSSL for key derivation, message authentication, AES-256-GCM and P-256 signing.
 * Failures inside the library become exceptions through one helper, while input that may simply be
 * wrong, such as a sealed message that does not verify or a PEM block of another kind, comes back
 * as an empty optional. OpenSSL objects are held in smart pointers with their matching free
 * function, so a throw part way releases them. The functions share no state of their own; a
 * signing key is read and checked once, and its copies share ownership of it.
 */
#include "TarvikPlatform/Crypto.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvik::crypto {

namespace {

// Sealing appends this many bytes and opening cuts the same number off the end, so both sides must
// agree on it.
constexpr std::size_t tagLength = 16;

[[noreturn]] void unavailable(const char* what)
{
    throw std::runtime_error(std::string(what) + " failed in the crypto library.");
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext cipherContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        unavailable("AES-GCM");
    return context;
}

// OpenSSL's cipher calls and the HMAC key take their lengths as int. A larger size would turn
// negative or be cut short in the conversion, so it throws instead.
int length(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("A message too large for AES-GCM.");
    return static_cast<int>(size);
}

} // namespace

ByteView bytesOf(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes hkdfSha256(ByteView keyMaterial, ByteView salt, ByteView info, std::size_t outputLength)
{
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), &EVP_KDF_free);
    if (!kdf)
        unavailable("HKDF");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> context(EVP_KDF_CTX_new(kdf.get()), &EVP_KDF_CTX_free);
    if (!context)
        unavailable("HKDF");
    // A writable array, because the parameter constructor takes a non-const char pointer. The
    // length 0 passed with it makes OpenSSL measure the string itself.
    char digest[] = "SHA256";
    // OpenSSL takes non-const pointers; it only reads through them.
    auto* key = const_cast<std::uint8_t*>(keyMaterial.data());
    auto* saltBytes = const_cast<std::uint8_t*>(salt.data());
    auto* infoBytes = const_cast<std::uint8_t*>(info.data());
    // An empty salt or info is left out: HKDF then uses its defaults, which equal the empty value.
    std::vector<OSSL_PARAM> params{OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
                                   OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, key, keyMaterial.size())};
    if (!salt.empty())
        params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, saltBytes, salt.size()));
    if (!info.empty())
        params.push_back(OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, infoBytes, info.size()));
    // OpenSSL reads the parameters up to this end marker, so it has to stay last, after the
    // optional salt and info.
    params.push_back(OSSL_PARAM_construct_end());
    Bytes output(outputLength);
    if (EVP_KDF_derive(context.get(), output.data(), output.size(), params.data()) != 1)
        unavailable("HKDF");
    return output;
}

Bytes hmacSha256(ByteView key, ByteView message)
{
    Bytes output(32);
    unsigned int written = 0;
    if (!HMAC(EVP_sha256(), key.data(), length(key.size()), message.data(), message.size(), output.data(), &written) ||
        written != output.size())
        unavailable("HMAC-SHA-256");
    return output;
}

bool equalSecrets(ByteView left, ByteView right)
{
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. A difference in length therefore returns at once; only the contents are compared in
    // constant time.
    return left.size() == right.size() && CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

void wipe(Bytes& secret)
{
    // The overwrite has to come before clear, which sets the size to zero and would leave nothing
    // to cover.
    OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

Bytes aes256GcmSeal(ByteView key, ByteView nonce, ByteView plaintext, ByteView additionalData)
{
    if (key.size() != 32 || nonce.size() != 12)
        throw std::invalid_argument("AES-256-GCM takes a 32-byte key and a 12-byte nonce.");
    const CipherContext context = cipherContext();
    // The tag sits directly behind the ciphertext, which in GCM is as long as the plaintext: 5
    // bytes of plaintext give 21, with the ciphertext at 0 to 4 and the tag at 5 to 20.
    Bytes sealed(plaintext.size() + tagLength);
    int written = 0;
    int finished = 0;
    // The order is fixed by GCM: key and nonce, then the additional data, then the plaintext, and
    // the tag only once the final call has completed it. A null output marks the additional data
    // as authenticated but not encrypted; the count it leaves in written is replaced by the
    // plaintext's.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        (!additionalData.empty() && EVP_EncryptUpdate(context.get(), nullptr, &written, additionalData.data(),
                                                      length(additionalData.size())) != 1) ||
        EVP_EncryptUpdate(context.get(), sealed.data(), &written, plaintext.data(), length(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &finished) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagLength, sealed.data() + plaintext.size()) != 1)
        unavailable("AES-256-GCM sealing");
    return sealed;
}

std::optional<Bytes> aes256GcmOpen(ByteView key, ByteView nonce, ByteView sealed, ByteView additionalData)
{
    // Wrong sizes give nothing here, where sealing throws. The check on the sealed length also
    // keeps the subtraction below from wrapping; exactly 16 bytes is a valid empty message.
    if (key.size() != 32 || nonce.size() != 12 || sealed.size() < tagLength)
        return std::nullopt;
    const CipherContext context = cipherContext();
    const std::size_t cipherLength = sealed.size() - tagLength;
    Bytes plain(cipherLength);
    int written = 0;
    int finished = 0;
    auto* tag = const_cast<std::uint8_t*>(sealed.data() + cipherLength);
    // The expected tag must be set before the final call, which compares it. A failure in any of
    // these steps is reported like a tag that does not match, but a failed context allocation or
    // an oversized length still throws.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data()) != 1 ||
        (!additionalData.empty() && EVP_DecryptUpdate(context.get(), nullptr, &written, additionalData.data(),
                                                      length(additionalData.size())) != 1) ||
        EVP_DecryptUpdate(context.get(), plain.data(), &written, sealed.data(), length(cipherLength)) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagLength, tag) != 1)
        return std::nullopt;
    // Until this call succeeds the decrypted bytes are unverified, so they are dropped on failure
    // and never reach the caller.
    if (EVP_DecryptFinal_ex(context.get(), plain.data() + written, &finished) != 1)
        return std::nullopt;
    return plain;
}

namespace {

using PrivateKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Declining every passphrase makes an encrypted key fail to read instead of prompting.
int refusePassphrase(char*, int, int, void*)
{
    return -1;
}

// Returns an empty pointer for input that is not a usable P-256 private key, and throws only when
// the memory buffer for reading it cannot be made. The buffer refers to the PEM text without
// copying it, so the text must outlive the read.
PrivateKey p256PrivateKey(std::string_view pem)
{
    PrivateKey none(nullptr, &EVP_PKEY_free);
    if (pem.size() > static_cast<std::size_t>(INT32_MAX))
        return none;
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                    &BIO_free);
    if (!input)
        unavailable("Reading a key");
    PrivateKey key(PEM_read_bio_PrivateKey(input.get(), nullptr, refusePassphrase, nullptr), &EVP_PKEY_free);
    // A key that does not read leaves its reasons queued; they say nothing the caller needs.
    ERR_clear_error();
    // Being an EC key is not enough, since other curves share that type; the group name below
    // settles which curve it is.
    if (!key || !EVP_PKEY_is_a(key.get(), "EC"))
        return none;
    char group[64] = {};
    std::size_t groupLength = 0;
    if (EVP_PKEY_get_utf8_string_param(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &groupLength) != 1 ||
        std::string_view(group, groupLength) != SN_X9_62_prime256v1)
        return none;
    return key;
}

} // namespace

std::optional<P256SigningKey> P256SigningKey::fromPem(std::string_view privateKeyPem)
{
    PrivateKey key = p256PrivateKey(privateKeyPem);
    if (!key)
        return std::nullopt;
    // The shared pointer takes over the key with a deleter of its own, because EVP_PKEY_free wants
    // a non-const pointer while the signing key holds a const one.
    return P256SigningKey(std::shared_ptr<const EVP_PKEY>(
        key.release(), [](const EVP_PKEY* owned) { EVP_PKEY_free(const_cast<EVP_PKEY*>(owned)); }));
}

Bytes P256SigningKey::sign(ByteView message) const
{
    // Signing only reads the key; OpenSSL's interface just does not say so.
    EVP_PKEY* key = const_cast<EVP_PKEY*>(m_key.get());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1)
        unavailable("ECDSA");
    std::size_t derLength = 0;
    // With a null output this call only reports an upper bound for the signature's size. The
    // second call signs and sets derLength to the true length, which may be smaller, so the parser
    // must be given that and not the buffer's size.
    if (EVP_DigestSign(context.get(), nullptr, &derLength, message.data(), message.size()) != 1)
        unavailable("ECDSA");
    std::vector<unsigned char> der(derLength);
    if (EVP_DigestSign(context.get(), der.data(), &derLength, message.data(), message.size()) != 1)
        unavailable("ECDSA");
    // The parser advances the pointer it is given, so it gets a separate one.
    const unsigned char* reading = der.data();
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(
        d2i_ECDSA_SIG(nullptr, &reading, static_cast<long>(derLength)), &ECDSA_SIG_free);
    if (!signature)
        unavailable("ECDSA");
    constexpr int half = 32;
    Bytes raw(2 * half);
    // DER drops leading zero bytes, so r and s vary in length. Padding on the left restores the
    // fixed width: an r of 31 bytes is written as one zero byte followed by those 31, and s still
    // begins at offset 32.
    if (BN_bn2binpad(ECDSA_SIG_get0_r(signature.get()), raw.data(), half) != half ||
        BN_bn2binpad(ECDSA_SIG_get0_s(signature.get()), raw.data() + half, half) != half)
        unavailable("ECDSA");
    return raw;
}

} // namespace tarvik::crypto
