#pragma once

#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/Connector.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace tarvik::testing {

// A connector's service as a loopback server answering in the service's own format, the
// connector's API pointed at it, and the keychain in memory.
class ServiceFixture : public ::testing::Test {
protected:
    explicit ServiceFixture(TarvikConnectorKind kind)
        : kind(kind), apiVariable("TARVIK_" + text::uppercased(connectorKind::id(kind)) + "_API", server.url(""))
    {}

    void SetUp() override { TarvikKeychain::useStore(secrets); }
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    void storeKey(const std::string& key) { TarvikKeychain::set(key, connectorKind::keychainAccount(kind)); }

    // A JSON answer.
    static LoopbackReply json(std::string body, int status = 200)
    {
        return {.status = status, .body = std::move(body), .contentType = "application/json"};
    }

    // The error `operation` throws, as a connector error.
    template <class Operation>
    static TarvikConnectorError::Kind errorKind(Operation&& operation)
    {
        auto error = errorOf<TarvikConnectorError>(std::forward<Operation>(operation));
        return error ? error->kind() : TarvikConnectorError::Kind::failed;
    }
    template <class Operation>
    static std::string failure(Operation&& operation)
    {
        auto error = errorOf<TarvikConnectorError>(std::forward<Operation>(operation));
        EXPECT_TRUE(error && error->kind() == TarvikConnectorError::Kind::failed);
        return error ? error->errorDescription() : std::string();
    }

    // A service's failing answer and what the connector must make of it (any description when
    // `description` is empty).
    struct FailureCase {
        int status;
        std::string body;
        TarvikConnectorError::Kind kind;
        std::string description{};
    };

    // Checks what `operation` throws once `path` answers as the case says.
    void expectFailure(const std::string& path, const FailureCase& expected, const std::function<void()>& operation)
    {
        server.reply(path, json(expected.body, expected.status));
        auto error = errorOf<TarvikConnectorError>(operation);
        ASSERT_TRUE(error) << expected.body;
        EXPECT_EQ(error->kind(), expected.kind) << expected.body;
        if (!expected.description.empty()) {
            EXPECT_EQ(error->errorDescription(), expected.description) << expected.body;
        }
    }

    TarvikConnectorKind kind;
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    LoopbackServer server;
    ScopedEnvironment apiVariable;
};

} // namespace tarvik::testing
