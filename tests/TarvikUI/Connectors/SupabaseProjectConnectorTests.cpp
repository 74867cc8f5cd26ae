/*
 * Tests the connector for a Supabase project, which needs both a key and a site address. Search
 * checks the two before asking the site's /rest/v1/ endpoint, and the answer becomes a single item
 * or an error.
 */
#include "TarvikUI/Connectors/SupabaseProjectConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class SupabaseProjectConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    SupabaseProjectConnectorTest() : ServiceFixture(TarvikConnectorKind::supabase) {}

    void storeSite(const std::string& site) { TarvikKeychain::set(site, "connector.supabase.site"); }

    TarvikSupabaseProjectConnector project;
};

TEST_F(SupabaseProjectConnectorTest, BothValuesAreNeededAndARefusedKeyIsNeverSent)
{
    storeKey("anon-key");
    EXPECT_FALSE(project.isConnected());
    EXPECT_EQ(errorKind([&] { project.search(""); }), Kind::notConnected);
    // Even this text makes the connector count as connected; the address is judged when search
    // runs.
    storeSite("not a site at all");
    EXPECT_TRUE(project.isConnected());
    EXPECT_EQ(failure([&] { project.search(""); }), TarvikL10n::s("supabase.badurl"));

    // The bad site is still stored, yet the key's refusal is what comes out, so the key is judged
    // before the address.
    for (const char* key : {"eyJ.service_role.sig", "sb_secret_abc"}) {
        storeKey(key);
        EXPECT_EQ(failure([&] { project.search(""); }), TarvikL10n::s("supabase.servicerole.refused")) << key;
    }
    EXPECT_EQ(project.fetch("anything"), "anything");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SupabaseProjectConnectorTest, TheRestEndpointAnswersForTheNormalisedSite)
{
    storeKey("sb_publishable_abc");
    // Blanks around the address and the two slashes at its end must go, since the item's id is the
    // bare server address and the request path has to be exactly /rest/v1/.
    storeSite(" \t" + server.url("/") + "/ ");
    server.reply("/rest/v1/", json(R"({"swagger": "2.0"})"));
    const auto items = project.search("whatever");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0], (TarvikConnectorItem{server.url(""), "127.0.0.1", TarvikL10n::s("supabase.reachable"),
                                             TarvikConnectorKind::supabase}));
    const auto request = server.requests().back();
    EXPECT_EQ(request.header("apikey"), "sb_publishable_abc");
    EXPECT_EQ(request.header("Authorization"), "Bearer sb_publishable_abc");

    server.reply("/rest/v1/", json(R"({"message": "Invalid API key"})", 401));
    EXPECT_EQ(errorKind([&] { project.search(""); }), Kind::unauthorised);
    // Unlike a 401, a 429 gives the general unreachable text, and the service's own message is not
    // shown.
    server.reply("/rest/v1/", json(R"({"message": "Too many requests"})", 429));
    EXPECT_EQ(failure([&] { project.search(""); }), TarvikL10n::s("connector.unreachable"));
}
