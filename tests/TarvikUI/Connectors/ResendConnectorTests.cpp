/*
 * Exercises the Resend connector against canned answers: listing sending domains, filtering them
 * by name, reading one domain and classifying failures. Filtering happens on the received list,
 * since differing queries are served from the same registered answer. Every call needs a stored
 * key first.
 */
#include "TarvikUI/Connectors/ResendConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class ResendConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    ResendConnectorTest() : ServiceFixture(TarvikConnectorKind::resend) {}
    TarvikResendConnector resend;
};

TEST_F(ResendConnectorTest, DomainsAreListedFilteredAndRead)
{
    EXPECT_EQ(errorKind([&] { resend.search(""); }), Kind::notConnected);
    storeKey("re_key");
    server.reply("/domains", json(R"({"object": "list", "data": [
        {"id": "d1", "name": "mail.example.com", "status": "verified", "region": "us-east-1"},
        {"id": "d2", "name": "NEWS.example.org", "region": "eu-west-1"},
        {"id": "d3", "name": "other.net"}]})"));
    // The query is trimmed and compared without regard to case, so it matches the first two names
    // and not "other.net".
    const auto items = resend.search("  EXAMPLE ");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              (TarvikConnectorItem{"d1", "mail.example.com", "verified · us-east-1", TarvikConnectorKind::resend}));
    // The subtitle joins status and region and leaves out whichever is absent, separator included.
    EXPECT_EQ(items[1].subtitle, "eu-west-1");
    EXPECT_EQ(resend.search("news")[0].id, "d2");
    EXPECT_EQ(resend.search("").back().subtitle, "");
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer re_key");

    server.reply("/domains/d 1", json(R"({"name": "mail.example.com", "status": "pending"})"));
    EXPECT_EQ(resend.fetch("d 1"), "mail.example.com — pending");
    EXPECT_EQ(server.requests().back().target, "/domains/d%201");
    server.reply("/domains/d2", json(R"({"name": "news.example.org"})"));
    // A missing status reads "unknown" here, unlike in the list, where it is simply omitted.
    EXPECT_EQ(resend.fetch("d2"), "news.example.org — unknown");

    server.reply("/domains", json(R"({"object": "list"})"));
    EXPECT_TRUE(resend.search("").empty());
}

TEST_F(ResendConnectorTest, ErrorsTakeTheServicesMessage)
{
    storeKey("re_key");
    // A 400 about the key counts as a refusal just like a 403. Other errors show the service's
    // message, or the status when the body is not JSON. In a successful answer, one entry without
    // an id fails the whole search, and the error names its position, data[0].id.
    const FailureCase cases[] = {
        {400, R"({"message": "API key is invalid"})", Kind::unauthorised, ""},
        {403, R"({"message": "Forbidden"})", Kind::unauthorised, ""},
        {429, R"({"message": "Too many requests. You can only make 2 requests per second."})", Kind::failed,
         "Too many requests. You can only make 2 requests per second."},
        {422, R"({"message": "The domain is invalid"})", Kind::failed, "The domain is invalid"},
        {500, "Internal error", Kind::failed, "HTTP 500"},
        {200, R"({"data": [{"name": "no id"}]})", Kind::failed, TarvikL10n::s("connector.unreadable", {"data[0].id"})},
        {200, "not json", Kind::failed, TarvikL10n::s("connector.unreadable.answer")},
    };
    for (const auto& c : cases)
        expectFailure("/domains", c, [&] { resend.search(""); });
}
