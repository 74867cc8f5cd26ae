/*
 * Checks the rules that connector requests share: where a stored key may be sent, what happens on
 * a redirect, how a service's message is shortened and masked, and how the registry picks and
 * searches connected services. Most tests store keys in the keychain, register canned replies on
 * the loopback server, run a search, then compare the server's request log to learn whether
 * anything was sent. Service roots are redirected through environment variables, apart from the
 * Supabase project address, which is a keychain entry. Replies and keys must be in place before
 * the search they serve.
 */
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include "ServiceFixture.hpp"
#include "TarvikUI/Connectors/ConnectorRegistry.hpp"
#include "TarvikUI/Connectors/FigmaConnector.hpp"
#include "TarvikUI/Connectors/GitHubConnector.hpp"
#include "TarvikUI/Connectors/SupabaseProjectConnector.hpp"

#include <functional>

using Kind = TarvikConnectorError::Kind;
using tarvik::testing::ScopedEnvironment;

class ConnectorRequestTest : public tarvik::testing::ServiceFixture {
protected:
    // The fixture is prepared for GitHub, so tests on other kinds name the keychain accounts and
    // service roots themselves.
    ConnectorRequestTest() : ServiceFixture(TarvikConnectorKind::github) {}
};

TEST_F(ConnectorRequestTest, AKeyGoesOnlyOverHttpsOrToThisMachine)
{
    // Both search paths have a good answer ready, so a refused case can only be refused for its
    // address.
    server.reply("/user/repos", json("[]"));
    server.reply("/v1/search", json(R"({"results": []})"));
    const struct {
        const char* root; // %d stands for the loopback server's port
        bool sent;
    } cases[] = {
        {"http://127.0.0.1:%d", true}, {"http://localhost:%d", true}, {"HTTP://127.0.0.1:%d/", true},
        {"http://0.0.0.0:%d", false}, // reaches this machine, but names no loopback address
        {"ftp://127.0.0.1:%d", false}, {"ws://127.0.0.1:%d", false},
    };
    for (const auto& kind : {TarvikConnectorKind::github, TarvikConnectorKind::notion}) {
        TarvikKeychain::set("the-key", tarvik::connectorKind::keychainAccount(kind));
        // One client serves every root in the table, so the root has to be read when a search
        // runs, not when the client is made.
        const auto connector = TarvikConnectorRegistry::shared().connector(kind);
        for (const auto& c : cases) {
            std::string root = c.root;
            root.replace(root.find("%d"), 2, std::to_string(server.port()));
            // The variable lasts for one pass of the loop, so each case sees only its own root.
            // Its name holds the kind's identifier in capitals, as in TARVIK_GITHUB_API.
            ScopedEnvironment api("TARVIK_" + tarvik::text::uppercased(tarvik::connectorKind::id(kind)) + "_API", root);
            // The log keeps growing across the cases, so each one is judged by the difference: one
            // more request when the key may go, none when it may not.
            const auto before = server.requests().size();
            if (c.sent) {
                EXPECT_NO_THROW(connector->search("")) << root;
            } else {
                EXPECT_EQ(failure([&] { connector->search(""); }), TarvikL10n::s("connector.insecure")) << root;
            }
            EXPECT_EQ(server.requests().size(), before + (c.sent ? 1 : 0)) << root;
        }
    }

    // The person's own project address is held to the same rule.
    TarvikKeychain::set("anon", "connector.supabase");
    // This connector needs two entries, the key and the address, and is refused with the same text
    // as the fixed services.
    TarvikKeychain::set("http://0.0.0.0:" + std::to_string(server.port()), "connector.supabase.site");
    EXPECT_EQ(failure([&] { TarvikSupabaseProjectConnector().search(""); }), TarvikL10n::s("connector.insecure"));
}

TEST_F(ConnectorRequestTest, ARedirectIsNeverFollowedWithTheKey)
{
    storeKey("the-key");
    // The target is on the same server and would answer with a valid empty list. A followed
    // redirect would therefore succeed and log two requests instead of failing with one.
    server.reply("/user/repos", {.status = 302, .headers = {{"Location", server.url("/elsewhere")}}});
    server.reply("/elsewhere", json("[]"));
    EXPECT_EQ(failure([] { TarvikGitHubConnector().search(""); }), "HTTP 302");
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(ConnectorServiceMessage, IsCutAtAWholeCharacterAndNeverHoldsTheKey)
{
    // The limit is 300 characters as a reader counts them, not bytes. Up to 300 pass whole, and
    // longer text keeps 299 plus the ellipsis. With 298 letters in front, three more characters
    // make 301, so one of them survives, accents or joined emoji included.
    const std::string a298(298, 'a');
    const std::string e = "e\xCC\x81";                                         // e + combining acute: one character
    const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"; // woman ZWJ girl: one character
    const struct {
        std::string message;
        std::string expected;
    } cases[] = {
        {"Short and plain", "Short and plain"},
        {std::string(300, 'a'), std::string(300, 'a')},
        {std::string(301, 'a'), std::string(299, 'a') + "…"},
        {a298 + "é" + "é" + "é", a298 + "é" + "…"},
        {a298 + e + e + e, a298 + e + "…"},
        {a298 + family + family + "tail", a298 + family + "…"},
        {a298 + "a" + e, a298 + "a" + e},
        {"Invalid key sk_123 (sk_123)", "Invalid key … (…)"},
    };
    for (const auto& c : cases) {
        // Each occurrence of the key becomes an ellipsis, so the message that holds it twice shows
        // two of them.
        const auto cut = tarvik::connectors::serviceMessage(c.message, "sk_123");
        EXPECT_EQ(cut, c.expected) << c.message.size();
        EXPECT_TRUE(tarvik::text::isValidUtf8(cut));
    }
    // An empty key must switch masking off, because an empty search text matches at every
    // position.
    EXPECT_EQ(tarvik::connectors::serviceMessage("no key to hide", ""), "no key to hide");
}

TEST_F(ConnectorRequestTest, TheRegistryHandsOutEachKindsClientAndAsksTheKeychainEachTime)
{
    auto& registry = TarvikConnectorRegistry::shared();
    EXPECT_TRUE(registry.connected().empty());
    // Every kind has a client whether or not a key is stored; only connected() depends on the
    // keychain.
    for (const auto kind : tarvik::connectorKind::allCases()) {
        ASSERT_TRUE(registry.connector(kind)) << tarvik::connectorKind::id(kind);
        EXPECT_EQ(registry.connector(kind)->kind(), kind);
    }
    EXPECT_TRUE(std::dynamic_pointer_cast<TarvikFigmaConnector>(registry.connector(TarvikConnectorKind::figma)));

    TarvikKeychain::set("ghp", "connector.github");
    TarvikKeychain::set("lin", "connector.linear");
    TarvikKeychain::set("anon", "connector.supabase");
    // Supabase has its key but no project address yet, so it does not count as connected. The
    // vectors are compared in order, which makes the order of the kinds part of the expectation.
    EXPECT_EQ(registry.connected(), (std::vector{TarvikConnectorKind::github, TarvikConnectorKind::linear}));
    TarvikKeychain::set("https://project.example", "connector.supabase.site");
    // The same registry object must notice both the added address and the removed key, so an
    // answer kept from the earlier call would fail here.
    TarvikKeychain::remove("connector.github");
    EXPECT_EQ(registry.connected(), (std::vector{TarvikConnectorKind::linear, TarvikConnectorKind::supabase}));
}

TEST_F(ConnectorRequestTest, SearchingEveryServiceTakesEightOfEachAndSkipsTheOnesThatFail)
{
    auto& registry = TarvikConnectorRegistry::shared();
    EXPECT_TRUE(registry.search("").empty());
    EXPECT_TRUE(server.requests().empty()) << "nothing connected, nothing asked";

    // GitHub answers twenty repositories, Sentry refuses its key, Resend answers three domains.
    std::string repositories = "[";
    // The comma goes before every entry but the first, which keeps the array valid JSON.
    for (int i = 0; i < 20; ++i)
        repositories += (i ? "," : "") + std::string(R"({"full_name": "octo/r)") + std::to_string(i) + "\"}";
    server.reply("/user/repos", json(repositories + "]"));
    server.reply("/organizations/", json(R"({"detail": "Invalid token"})", 401));
    server.reply("/domains", json(R"({"data": [{"id": "d1", "name": "a.example"}, {"id": "d2", "name": "b.example"},
                                               {"id": "d3", "name": "c.example"}]})"));
    // Only Sentry and Resend need a root here, since the fixture already points GitHub at the
    // server.
    const ScopedEnvironment sentry("TARVIK_SENTRY_API", server.url(""));
    const ScopedEnvironment resend("TARVIK_RESEND_API", server.url(""));
    for (const char* account : {"connector.github", "connector.sentry", "connector.resend"})
        TarvikKeychain::set("key", account);

    const auto items = registry.search("");
    // Eight of GitHub's twenty, none from Sentry and all three from Resend make 11. Index 7 is
    // thus the last GitHub item, octo/r7, and index 8 the first from Resend. Sentry's 401 must not
    // escape the search.
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[7].id, "octo/r7");
    EXPECT_EQ(items[8], (TarvikConnectorItem{"d1", "a.example", "", TarvikConnectorKind::resend}));
}
