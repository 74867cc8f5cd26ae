/*
 * Runs the Slack connector's search and fetch against a loopback server that plays the service. A
 * test stores a key, sets the reply for a path, calls the connector and then checks the items, the
 * error or the recorded request. Replies stay in force until replaced and requests pile up within
 * a test, so the order of steps matters.
 */
#include "TarvikUI/Connectors/SlackConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class SlackConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    SlackConnectorTest() : ServiceFixture(TarvikConnectorKind::slack) {}
    TarvikSlackConnector slack;
};

TEST_F(SlackConnectorTest, AnEmptyQueryProvesTheTokenAndAnyOtherSearchesMessages)
{
    EXPECT_EQ(errorKind([&] { slack.search(""); }), Kind::notConnected);
    EXPECT_EQ(slack.fetch("https://x.slack.com/archives/C1/p1"), "https://x.slack.com/archives/C1/p1");
    storeKey("xoxp-token");
    server.reply("/api/auth.test", json(R"({"ok": true, "team": "Acme", "user": "ada"})"));
    EXPECT_EQ(slack.search(""),
              (std::vector<TarvikConnectorItem>{{"slack", "Acme", "ada", TarvikConnectorKind::slack}}));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer xoxp-token");

    // Three matches give two items: the one without a permalink is dropped, while a missing text
    // or channel name becomes an empty string.
    server.reply("/api/search.messages", json(R"({"ok": true, "messages": {"matches": [
        {"permalink": "https://acme.slack.com/p1", "text": "deploy done", "channel": {"name": "ops"}},
        {"text": "no link"},
        {"permalink": "https://acme.slack.com/p2", "channel": {"id": "D1"}}],
        "paging": {"count": 10, "pages": 4}}})"));
    // The & and = in the query must arrive as %26 and %3D, or the typed count=1000 would compete
    // with the connector's own count=10.
    const auto items = slack.search(" deploy&count=1000 ");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0],
              (TarvikConnectorItem{"https://acme.slack.com/p1", "deploy done", "#ops", TarvikConnectorKind::slack}));
    EXPECT_EQ(items[1], (TarvikConnectorItem{"https://acme.slack.com/p2", "", "", TarvikConnectorKind::slack}));
    EXPECT_EQ(server.requests().back().target, "/api/search.messages?query=%20deploy%26count%3D1000%20&count=10");
    // One token check and one search: the 4 pages on offer are not followed, and the two calls
    // made before a key was stored sent nothing.
    EXPECT_EQ(server.requests().size(), 2u);

    server.reply("/api/search.messages", json(R"({"ok": true})"));
    EXPECT_TRUE(slack.search("x").empty());
}

TEST_F(SlackConnectorTest, AnswersAreJudgedByTheirOwnErrorCodeWhateverTheStatus)
{
    storeKey("xoxp-token");
    // The code in the body decides: missing_scope fails even at status 200, and the text "true"
    // does not count as the boolean.
    const FailureCase cases[] = {
        {200, R"({"ok": false, "error": "invalid_auth"})", Kind::unauthorised, ""},
        {200, R"({"ok": false, "error": "token_revoked"})", Kind::unauthorised, ""},
        {200, R"({"ok": false, "error": "missing_scope"})", Kind::failed, TarvikL10n::s("slack.missingscope")},
        {429, R"({"ok": false, "error": "ratelimited"})", Kind::failed, TarvikL10n::s("slack.error", {"ratelimited"})},
        {200, R"({"ok": "true"})", Kind::failed, TarvikL10n::s("slack.error", {""})},
        {200, R"([true])", Kind::failed, TarvikL10n::s("connector.unreachable")},
    };
    for (const auto& c : cases)
        expectFailure("/api/search.messages", c, [&] { slack.search("x"); });
    server.reply("/api/search.messages", {.status = 500, .body = "<html>"});
    EXPECT_THROW(slack.search("x"), tarvik::json::DecodeError);
}
