#include "AppStoreFake.hpp"

#include "TarvikPlatform/Base64.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <memory>

namespace tarvik::testing {
namespace {

bool verifies(const std::string& signingInput, const Bytes& raw)
{
    if (raw.size() != 64)
        return false;
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(ascPublicKey, -1), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(input.get(), nullptr, nullptr, nullptr),
                                                            &EVP_PKEY_free);
    std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> signature(ECDSA_SIG_new(), &ECDSA_SIG_free);
    ECDSA_SIG_set0(signature.get(), BN_bin2bn(raw.data(), 32, nullptr), BN_bin2bn(raw.data() + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int derLength = i2d_ECDSA_SIG(signature.get(), &der);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    const bool good = key && derLength > 0 &&
                      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1 &&
                      EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength),
                                       reinterpret_cast<const unsigned char*>(signingInput.data()),
                                       signingInput.size()) == 1;
    OPENSSL_free(der);
    return good;
}

} // namespace

std::string tokenFault(const std::string& authorization, const std::string& keyID)
{
    constexpr std::string_view bearer = "Bearer ";
    if (!authorization.starts_with(bearer))
        return "no bearer token";
    const std::string token = authorization.substr(bearer.size());
    const auto first = token.find('.');
    const auto second = token.find('.', first + 1);
    if (first == std::string::npos || second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        return "not three parts";
    const auto header = base64UrlDecode(token.substr(0, first));
    const auto claims = base64UrlDecode(token.substr(first + 1, second - first - 1));
    const auto signature = base64UrlDecode(token.substr(second + 1));
    if (!header || !claims || !signature)
        return "not Base64url";
    if (!verifies(token.substr(0, second), *signature))
        return "bad signature";
    const auto head = json::parse(std::string(header->begin(), header->end()));
    const auto body = json::parse(std::string(claims->begin(), claims->end()));
    if (head.value("alg", "") != "ES256" || head.value("kid", "") != keyID || head.value("typ", "") != "JWT")
        return "bad header";
    if (body.value("aud", "") != "appstoreconnect-v1")
        return "bad audience";
    const std::int64_t issued = body.value("iat", std::int64_t{0});
    const std::int64_t expires = body.value("exp", std::int64_t{0});
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    if (expires - issued > 20 * 60 || expires <= now || issued > now + 60)
        return "bad lifetime";
    return {};
}

AppStoreFake::AppStoreFake() : m_address("TARVIK_ASC_API", server.url(""))
{
    TarvikKeychain::useStore(secrets);
}

AppStoreFake::~AppStoreFake()
{
    TarvikKeychain::useStore(std::make_shared<MemorySecretStore>());
}

void AppStoreFake::handle(const std::string& path, std::function<LoopbackReply(const LoopbackRequest&)> handler)
{
    server.handle(path, [this, path, handler = std::move(handler)](const LoopbackRequest& request) {
        if (const auto fault = tokenFault(request.header("Authorization"), ascKeyID); !fault.empty()) {
            ++refusedTokens;
            ADD_FAILURE() << path << ": " << fault;
            return LoopbackReply{
                .status = 401,
                .body = R"({"errors":[{"status":"401","title":"Authentication credentials are missing or invalid."}]})",
                .contentType = "application/json"};
        }
        return handler(request);
    });
}

void AppStoreFake::json(const std::string& path, std::string body, int status)
{
    handle(path, [body = std::move(body), status](const LoopbackRequest&) {
        return LoopbackReply{.status = status, .body = body, .contentType = "application/json"};
    });
}

TarvikASCCredentials AppStoreFake::credentials() const
{
    return TarvikASCCredentials(ascKeyID, "69a6de70-03db-47e3-e053-5b8c7c11a4d1", ascKeyPKCS8);
}

TarvikASCClient AppStoreFake::client() const
{
    return TarvikASCClient(credentials(), hosted::sharedSession());
}

} // namespace tarvik::testing
