/*
 * Checks the Linear connector, which puts every search and fetch into a single GraphQL document
 * posted to one path. The tests compare that document word for word, because the typed text is
 * written straight into it and must be escaped. They also cover answers that succeed at the HTTP
 * level but carry errors, nulls or missing fields. All calls share one path, so each new reply
 * replaces the one before.
 */
#include "TarvikUI/Connectors/LinearConnector.hpp"

#include "ServiceFixture.hpp"
#include "TarvikPlatform/Json.hpp"

using Kind = TarvikConnectorError::Kind;

class LinearConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    LinearConnectorTest() : ServiceFixture(TarvikConnectorKind::linear) {}

    std::string lastDocument() const
    {
        // Needs at least one logged request, since back() on an empty list is undefined.
        return tarvik::json::parse(server.requests().back().body).at("query").get<std::string>();
    }

    TarvikLinearConnector linear;
};

TEST_F(LinearConnectorTest, SearchSendsOneFilteredDocumentWithTheKeyAsItIs)
{
    // Without a key nothing is sent, which the count of one request further down confirms.
    EXPECT_EQ(errorKind([&] { linear.search("x"); }), Kind::notConnected);
    storeKey("lin_api_key");
    server.reply("/graphql", json(R"({"data": {"issues": {"nodes": [
        {"identifier": "ENG-1", "title": "Crash", "state": {"name": "Todo"}},
        {"identifier": "ENG-2", "title": "Slow", "state": null}],
        "pageInfo": {"hasNextPage": true}}}})"));

    // The outer space and tab are trimmed, quotes and backslashes are escaped, and the newline
    // becomes a space. With the spaces on either side of it, that leaves three before "now".
    const auto items = linear.search(" say \"hi\\\" \n now\t");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (TarvikConnectorItem{"ENG-1", "Crash", "ENG-1 · Todo", TarvikConnectorKind::linear}));
    // With a null state the subtitle is the identifier alone, without a separator.
    EXPECT_EQ(items[1].subtitle, "ENG-2");
    // The answer announces a next page, but it is not requested.
    ASSERT_EQ(server.requests().size(), 1u);
    const auto request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "lin_api_key");
    // The body holds only the "query" member, so the search text travels inside the document and
    // not as a separate variable.
    EXPECT_EQ(tarvik::json::parse(request.body).size(), 1u);
    EXPECT_EQ(lastDocument(), "{ issues(first: 25, filter: { title: { containsIgnoreCase: \"say \\\"hi\\\\\\\"   now\" "
                              "} }) { nodes { identifier title state { name } } } }");

    // A blank search leaves the filter out altogether instead of filtering by an empty title.
    linear.search("   ");
    EXPECT_EQ(lastDocument(), "{ issues(first: 25) { nodes { identifier title state { name } } } }");
}

TEST_F(LinearConnectorTest, FetchReadsTheIssueOrSaysItIsNotThere)
{
    storeKey("lin_api_key");
    server.reply("/graphql", json(R"({"data": {"issue": {"identifier": "ENG-1", "title": "Crash",
                                        "description": "Steps:\n1. Open", "state": {"name": "Done"}}}})"));
    EXPECT_EQ(linear.fetch("ENG-1"), "ENG-1 — Crash\nState: Done\n\nSteps:\n1. Open");
    EXPECT_EQ(lastDocument(), "{ issue(id: \"ENG-1\") { identifier title description state { name } } }");

    server.reply("/graphql", json(R"({"data": {"issue": {"identifier": "ENG-2", "title": "Slow"}}})"));
    // A missing state reads as unknown, and a missing description leaves the blank line with
    // nothing after it.
    EXPECT_EQ(linear.fetch("ENG-2"), "ENG-2 — Slow\nState: unknown\n\n");
    // A null issue decides the outcome, and the error text beside it is not shown.
    server.reply("/graphql", json(R"({"data": {"issue": null}, "errors": [{"message": "Entity not found"}]})"));
    EXPECT_EQ(errorKind([&] { linear.fetch("ENG-404"); }), Kind::notFound);
}

TEST_F(LinearConnectorTest, RefusalsLimitsErrorAnswersAndUnreadableNodes)
{
    storeKey("lin_api_key");
    // GraphQL errors arrive with a 200 and no data: nothing was found, nothing failed.
    server.reply("/graphql", json(R"({"errors": [{"message": "Query too complex"}]})"));
    EXPECT_TRUE(linear.search("").empty());
    // The same kind of error body is a refusal when it comes with a 401, so the status is what
    // counts.
    server.reply("/graphql", json(R"({"errors": [{"message": "Authentication required"}]})", 401));
    EXPECT_EQ(errorKind([&] { linear.search(""); }), Kind::unauthorised);
    // This error has a code but no message, so the status becomes the text.
    server.reply("/graphql", json(R"({"errors": [{"extensions": {"code": "RATELIMITED"}}]})", 400));
    EXPECT_EQ(failure([&] { linear.search(""); }), "HTTP 400");
    // A node without a title fails the whole search, and the message gives the path to the missing
    // field.
    server.reply("/graphql", json(R"({"data": {"issues": {"nodes": [{"identifier": "ENG-1"}]}}})"));
    EXPECT_NE(failure([&] { linear.search(""); }).find("data.issues.nodes[0].title"), std::string::npos);
    server.reply("/graphql", json("<html>"));
    // The wording is left open, so only the presence of a message is checked.
    EXPECT_FALSE(failure([&] { linear.search(""); }).empty());
}
