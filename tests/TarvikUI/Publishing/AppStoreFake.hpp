#pragma once

#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikUI/Publishing/ASCClient.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace tarvik::testing {

// A P-256 key made for these tests, in both private forms, and its public half.
inline constexpr const char* ascKeyPKCS8 = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgt75DOT051sznqfm2
jG0BIJDWzH4saCwM9pXffzI5mLKhRANCAASkB4tbjKnLW9PVQaBmZbn0jKYP5Lc4
CX7sZxCul6fchYlayxgpJUtMTo9clgv0kx14E3pqXjRPe7D0CrucwDdA
-----END PRIVATE KEY-----
)";
inline constexpr const char* ascKeySEC1 = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEILe+Qzk9OdbM56n5toxtASCQ1sx+LGgsDPaV338yOZiyoAoGCCqGSM49
AwEHoUQDQgAEpAeLW4ypy1vT1UGgZmW59IymD+S3OAl+7GcQrpen3IWJWssYKSVL
TE6PXJYL9JMdeBN6al40T3uw9Aq7nMA3QA==
-----END EC PRIVATE KEY-----
)";
inline constexpr const char* ascPublicKey = R"(-----BEGIN PUBLIC KEY-----
MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEpAeLW4ypy1vT1UGgZmW59IymD+S3
OAl+7GcQrpen3IWJWssYKSVLTE6PXJYL9JMdeBN6al40T3uw9Aq7nMA3QA==
-----END PUBLIC KEY-----
)";
inline constexpr const char* ascKeyID = "KEY123";

// Why an App Store Connect token is not one the service would take (wrong signature, audience,
// key id, lifetime), or empty when it is.
std::string tokenFault(const std::string& authorization, const std::string& keyID);

// App Store Connect on loopback, in its JSON:API form: every request must carry a token signed by
// the test key, else it answers 401 as the service does. The client's API points here and the
// keychain is in memory for the fake's life.
class AppStoreFake {
public:
    AppStoreFake();
    ~AppStoreFake();

    // A JSON answer at `path` (any method, any query).
    void json(const std::string& path, std::string body, int status = 200);
    void handle(const std::string& path, std::function<LoopbackReply(const LoopbackRequest&)> handler);

    TarvikASCCredentials credentials() const;
    TarvikASCClient client() const;

    LoopbackServer server;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // Requests turned away for their token.
    std::atomic<int> refusedTokens{0};

private:
    ScopedEnvironment m_address;
};

} // namespace tarvik::testing
