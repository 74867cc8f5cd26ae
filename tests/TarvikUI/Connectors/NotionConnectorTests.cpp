/*
 * Drives the Notion connector against a local server that plays back canned JSON, and checks both
 * the values handed back and the requests that were sent. A test stores a key, registers an answer
 * for a path, calls search or fetch, then reads the recorded requests. Without a stored key a
 * search ends as notConnected, so storeKey has to come before any call expected to reach the
 * server.
 */
#include "TarvikUI/Connectors/NotionConnector.hpp"

#include "ServiceFixture.hpp"
#include "TarvikPlatform/Json.hpp"

using Kind = TarvikConnectorError::Kind;

class NotionConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    NotionConnectorTest() : ServiceFixture(TarvikConnectorKind::notion) {}
    TarvikNotionConnector notion;
};

TEST_F(NotionConnectorTest, SearchTitlesEachResultFromItsTitleOrItsTitleProperty)
{
    EXPECT_EQ(errorKind([&] { notion.search(""); }), Kind::notConnected);
    storeKey("secret_notion");
    // Four results go in and three come out, because the last has no id. The first joins its title
    // fragments, "Road" and "map", into "Roadmap"; the second finds its title through the property
    // whose type is title, not through a fixed property name.
    server.reply("/v1/search", json(R"({"results": [
        {"id": "p1", "object": "database", "title": [{"plain_text": "Road"}, {"plain_text": "map"}]},
        {"id": "p2", "object": "page", "properties": {"Tags": {"type": "multi_select"},
                                                      "Name": {"type": "title", "title": [{"plain_text": "Notes"}]}}},
        {"id": "p3"},
        {"object": "page"}], "has_more": true, "next_cursor": "abc"})"));
    const auto items = notion.search("");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (TarvikConnectorItem{"p1", "Roadmap", "database", TarvikConnectorKind::notion}));
    EXPECT_EQ(items[1].title, "Notes");
    EXPECT_EQ(items[2], (TarvikConnectorItem{"p3", TarvikL10n::s("notion.untitled"), "", TarvikConnectorKind::notion}));

    // A query of blanks is passed on untrimmed, as the second recorded body shows.
    notion.search("  ");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u); // the next cursor is never followed
    EXPECT_EQ(tarvik::json::parse(requests[0].body), tarvik::json::parse(R"({"page_size": 10})"));
    EXPECT_EQ(tarvik::json::parse(requests[1].body), tarvik::json::parse(R"({"page_size": 10, "query": "  "})"));
    EXPECT_EQ(requests[0].header("Notion-Version"), "2022-06-28");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret_notion");
}

TEST_F(NotionConnectorTest, FetchReadsOneLinePerBlockWithText)
{
    storeKey("secret_notion");
    // The answer is registered under the decoded path without its query, while the recorded target
    // shows the escaped form. Blocks without text leave no blank line, so four blocks give two
    // lines.
    server.reply("/v1/blocks/p 1/children", json(R"({"results": [
        {"type": "heading_1", "heading_1": {"rich_text": [{"plain_text": "Plan"}]}},
        {"type": "paragraph", "paragraph": {"rich_text": []}},
        {"type": "image", "image": {"file": {}}},
        {"type": "to_do", "to_do": {"rich_text": [{"plain_text": "Ship "}, {"plain_text": "it"}]}}]})"));
    EXPECT_EQ(notion.fetch("p 1"), "Plan\nShip it");
    EXPECT_EQ(server.requests().back().target, "/v1/blocks/p%201/children?page_size=100");
}

TEST_F(NotionConnectorTest, AnErrorAnswerIsAFailureNeverAnEmptyResult)
{
    storeKey("secret_notion");
    const FailureCase cases[] = {
        {401, R"({"object": "error", "code": "unauthorized", "message": "API token is invalid."})", Kind::unauthorised,
         ""},
        {404, R"({"object": "error", "code": "object_not_found", "message": "Could not find block."})", Kind::failed,
         "Could not find block."},
        {429, R"({"object": "error", "code": "rate_limited", "message": "Rate limited."})", Kind::failed,
         "Rate limited."},
        {502, "<html>Bad gateway</html>", Kind::failed, TarvikL10n::s("connector.unreachable")},
    };
    for (const auto& c : cases) {
        expectFailure("/v1/search", c, [&] { notion.search("x"); });
        expectFailure("/v1/blocks/p1/children", c, [&] { notion.fetch("p1"); });
    }
    // Broken JSON escapes as a DecodeError, whereas valid JSON whose results field is not a list
    // counts as no results.
    server.reply("/v1/search", json("{"));
    EXPECT_THROW(notion.search(""), tarvik::json::DecodeError);
    server.reply("/v1/search", json(R"({"results": "none"})"));
    EXPECT_TRUE(notion.search("").empty());
}
