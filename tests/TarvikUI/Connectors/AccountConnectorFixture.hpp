/*
 * Gives the connector tests a shared setup in which each outside service is answered by one local
 * server. Two environment variables send the Google and Graph calls there, while SetUp installs
 * the in-memory keychain and a session token. A test first stores tokens with connect, then
 * registers replies, runs a connector and reads the recorded requests back through requestsTo and
 * queryItem.
 */
#pragma once

#include "HostedSupport/StandInBackend.hpp"
#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Connectors/GoogleToken.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <fstream>
#include <sstream>

// One loopback server answers for Google's and Microsoft's interfaces and for the backend's
// renewal function; the keychain is in memory and a person is signed in to the backend.
class AccountConnectorTest : public tarvik::testing::StandInBackendTest {
protected:
    void SetUp() override
    {
        TarvikKeychain::useStore(secrets);
        TarvikGoogleToken::setSession([] { return std::optional<std::string>("backend-token"); });
    }
    // Both settings are static and outlast the test object, so the session is cleared and an empty
    // store replaces the one holding this test's tokens.
    void TearDown() override
    {
        TarvikGoogleToken::setSession(nullptr);
        TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>());
    }

    // Stores the access token and the refresh token under separate accounts of the same connector.
    // Tests pass "stale" here together with acceptOnly to force a renewal.
    static void connect(TarvikConnectorKind kind, const std::string& token, const std::string& refresh = "refresh-1")
    {
        TarvikKeychain::set(token, tarvik::connectorKind::keychainAccount(kind));
        TarvikKeychain::set(refresh, tarvik::connectorKind::secondaryAccount(kind));
    }

    // Answers `path` with `fresh` accepted and any other bearer refused with 401.
    void acceptOnly(const std::string& path, const std::string& fresh, const std::string& body)
    {
        // Captures copies, because the handler runs after this call has returned.
        server.handle(path, [fresh, body](const tarvik::testing::LoopbackRequest& request) {
            if (request.header("authorization") != "Bearer " + fresh)
                return tarvik::testing::LoopbackReply{
                    .status = 401,
                    .body = R"({"error":{"code":401,"message":"Request had invalid authentication credentials."}})",
                    .contentType = "application/json"};
            return tarvik::testing::LoopbackReply{.body = body, .contentType = "application/json"};
        });
    }

    std::vector<tarvik::testing::LoopbackRequest> requestsTo(const std::string& path) const
    {
        std::vector<tarvik::testing::LoopbackRequest> found;
        for (const auto& request : server.requests()) {
            // Compares the target as sent, without its query, so an escaped path must be passed in
            // escaped form.
            if (request.target.substr(0, request.target.find('?')) == path)
                found.push_back(request);
        }
        return found;
    }

    // Splits at each & before decoding, so an escaped & inside a value stays part of it. For
    // "/p?a=1&q=x%20y" and "q" it skips "a=1" and returns "x y". An absent name and an empty value
    // both give an empty string.
    static std::string queryItem(const std::string& target, const std::string& name)
    {
        const auto query = target.find('?');
        std::size_t start = query == std::string::npos ? target.size() : query + 1;
        while (start < target.size()) {
            const std::size_t end = std::min(target.find('&', start), target.size());
            const std::string item = target.substr(start, end - start);
            const auto equals = item.find('=');
            if (tarvik::percentDecoded(item.substr(0, equals)) == name)
                return tarvik::percentDecoded(item.substr(equals + 1)).value_or("");
            start = end + 1;
        }
        return {};
    }

    static std::string connectLog()
    {
        std::ifstream file(TarvikSupabaseAuth::trailPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::shared_ptr<tarvik::MemorySecretStore> secrets = std::make_shared<tarvik::MemorySecretStore>();
    // The server comes from the base class, so it exists before these members and outlives them.
    // Both variables hold the same address, and tests tell the services apart by path.
    tarvik::testing::ScopedEnvironment google{"TARVIK_GOOGLE_API", server.url("")};
    tarvik::testing::ScopedEnvironment graph{"TARVIK_GRAPH_API", server.url("")};
};
