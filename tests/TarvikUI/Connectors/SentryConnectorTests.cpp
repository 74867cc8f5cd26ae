/*
 * Tests the Sentry connector, which lists organisations on search and an organisation's frequent
 * unresolved issues on fetch. The slug found by search serves as the item's id and is the part of
 * the address that fetch fills in. Answers of the wrong shape are errors, while an empty issue
 * list gives a sentence of its own.
 */
#include "TarvikUI/Connectors/SentryConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class SentryConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    SentryConnectorTest() : ServiceFixture(TarvikConnectorKind::sentry) {}
    TarvikSentryConnector sentry;
};

TEST_F(SentryConnectorTest, SearchMatchesOrganisationNamesOnly)
{
    EXPECT_EQ(errorKind([&] { sentry.search(""); }), Kind::notConnected);
    storeKey("sntrys_token");
    // A missing name falls back to the slug, but an entry without a slug is dropped because it
    // could not be fetched.
    server.reply("/organizations/", json(R"([{"slug": "acme", "name": "Acme Corp"}, {"slug": "solo"},
                                             {"name": "No slug"}])"));
    const auto items = sentry.search("");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (TarvikConnectorItem{"acme", "Acme Corp", "acme", TarvikConnectorKind::sentry}));
    EXPECT_EQ(items[1], (TarvikConnectorItem{"solo", "solo", "solo", TarvikConnectorKind::sentry}));
    EXPECT_EQ(sentry.search(" CORP ").size(), 1u);
    server.reply("/organizations/", json(R"([{"slug": "acme", "name": "Widgets"}])"));
    // The slug would match, yet only the name is compared.
    EXPECT_TRUE(sentry.search("acme").empty());
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer sntrys_token");
}

TEST_F(SentryConnectorTest, FetchListsTheMostFrequentIssuesOfTheDay)
{
    storeKey("sntrys_token");
    // Thirteen issues are served and ten lines come back, so the limit holds even if the server
    // ignores the one in the address.
    std::string many = R"([{"title": "TypeError", "culprit": "app.js", "count": "12"}, {"count": 7})";
    for (int index = 0; index < 11; ++index)
        many += R"(, {"title": "More"})";
    server.reply("/organizations/acme co/issues/", json(many + "]"));
    const auto text = sentry.fetch("acme co");
    const auto lines = std::vector<std::string_view>(tarvik::text::lines(text));
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "TypeError — app.js (12 events/24h)");
    // Missing fields get defaults: "?" for the title and nothing for the culprit, which leaves two
    // spaces. The count is read only as a string, so the number 7 becomes 0.
    EXPECT_EQ(lines[1], "? —  (0 events/24h)");
    EXPECT_EQ(server.requests().back().target,
              "/organizations/acme%20co/issues/?query=is:unresolved&sort=freq&statsPeriod=24h&limit=10");

    server.reply("/organizations/quiet/issues/", json("[]"));
    EXPECT_EQ(sentry.fetch("quiet"), TarvikL10n::s("sentry.noIssues"));
    // An object where a list belongs is notFound for fetch, whereas search reports the service as
    // unreachable.
    server.reply("/organizations/odd/issues/", json(R"({"detail": "odd"})"));
    EXPECT_EQ(errorKind([&] { sentry.fetch("odd"); }), Kind::notFound);
}

TEST_F(SentryConnectorTest, RefusalsGiveTheReadableReasonAndOtherStatusesTheCode)
{
    storeKey("sntrys_token");
    server.reply("/organizations/", json(R"({"detail": "Invalid token"})", 401));
    EXPECT_EQ(failure([&] { sentry.search(""); }), "Invalid token");
    // Only the refusal passes on the service's detail; here it is dropped for the status.
    server.reply("/organizations/", json(R"({"detail": "Rate limit exceeded"})", 429));
    EXPECT_EQ(failure([&] { sentry.search(""); }), "HTTP 429");
    server.reply("/organizations/", json(R"({"organizations": []})"));
    EXPECT_EQ(failure([&] { sentry.search(""); }), TarvikL10n::s("connector.unreachable"));
    // No answer was registered for this organisation, so the local server replies with 404.
    EXPECT_EQ(failure([&] { sentry.fetch("gone"); }), "HTTP 404");
}
