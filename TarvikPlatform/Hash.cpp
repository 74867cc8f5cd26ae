/*
 * Computes two quick 64-bit hashes by hand and SHA-256 through OpenSSL, either in one call or
 * piece by piece with the Sha256 class. Both SHA-256 ways share one fetched method and the hex
 * writer, so the same bytes give the same text. A failure in the library is thrown as a
 * runtime_error.
 */
#include "TarvikPlatform/Hash.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarvik {

namespace {

std::string lowerHex(const std::array<std::uint8_t, 32>& digest)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::uint8_t byte : digest) {
        // High half first: 0xA7 becomes "a7".
        text.push_back(hex[byte >> 4]);
        text.push_back(hex[byte & 0x0F]);
    }
    return text;
}

[[noreturn]] void sha256Unavailable()
{
    throw std::runtime_error("SHA-256 is unavailable in the crypto library.");
}

// Fetched once: naming the algorithm at every digest makes the library look it up again, under a
// lock that the threads hashing a folder's files then contend for.
const EVP_MD* sha256Method()
{
    // A static local is initialised once even when threads arrive together. The method is kept for
    // the life of the process and not freed.
    static const EVP_MD* const method = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return method;
}

} // namespace

std::uint64_t fnv1a64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // The cast matters where char is signed: byte 0xE9 would otherwise widen to
        // 0xFFFFFFFFFFFFFFE9 and change the hash. The multiplication wraps modulo 2^64.
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// For "a" this gives 5381 * 33 + 97 = 177670; empty input gives 5381. Overflow wraps.
std::uint64_t djb2_64(std::string_view bytes)
{
    std::uint64_t hash = 5381;
    for (const char c : bytes)
        hash = hash * 33 + static_cast<std::uint8_t>(c);
    return hash;
}

std::array<std::uint8_t, 32> sha256(std::string_view bytes)
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, sha256Method(), nullptr) != 1 ||
        length != digest.size())
        sha256Unavailable();
    return digest;
}

std::string sha256Hex(std::string_view bytes)
{
    return lowerHex(sha256(bytes));
}

struct Sha256::Context {
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
};

Sha256::Sha256() : m_context(new Context)
{
    if (!m_context->digest || EVP_DigestInit_ex(m_context->digest, sha256Method(), nullptr) != 1) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // freed here. Freeing a null digest context does nothing.
        EVP_MD_CTX_free(m_context->digest);
        delete m_context;
        sha256Unavailable();
    }
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_context->digest);
    delete m_context;
}

// How the bytes are split over calls does not matter: "ab" then "c" hashes as "abc".
void Sha256::update(std::string_view bytes)
{
    if (EVP_DigestUpdate(m_context->digest, bytes.data(), bytes.size()) != 1)
        sha256Unavailable();
}

// Ends the digest, and nothing here starts the context again: call it once, after the last update.
std::string Sha256::finishHex()
{
    std::array<std::uint8_t, 32> digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_context->digest, digest.data(), &length) != 1 || length != digest.size())
        sha256Unavailable();
    return lowerHex(digest);
}

} // namespace tarvik
