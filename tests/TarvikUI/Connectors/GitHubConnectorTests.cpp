/*
 * Checks how the GitHub connector lists repositories, describes one and reports trouble. A search
 * requests one page of recent repositories and filters it locally, while fetch turns an
 * "owner/name" id into a path and formats the answer as text. Replies are replaced between calls,
 * so each check depends on the last one registered for its path.
 */
#include "TarvikUI/Connectors/GitHubConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class GitHubConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    GitHubConnectorTest() : ServiceFixture(TarvikConnectorKind::github) {}
    TarvikGitHubConnector gitHub;
};

TEST_F(GitHubConnectorTest, NothingIsSentWithoutAKey)
{
    EXPECT_FALSE(gitHub.isConnected());
    EXPECT_EQ(errorKind([&] { gitHub.search(""); }), Kind::notConnected);
    EXPECT_EQ(errorKind([&] { gitHub.fetch("octo/site"); }), Kind::notConnected);
    // An empty stored key counts as no key, so the connector stays unconnected.
    storeKey("");
    EXPECT_FALSE(gitHub.isConnected());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(GitHubConnectorTest, SearchFiltersOneUnpagedPageByFullName)
{
    storeKey("ghp_token");
    server.reply("/user/repos", json(R"([
        {"full_name": "Octo/Site", "private": true, "default_branch": "trunk"},
        {"full_name": "octo/tools", "private": null},
        {"name": "no full name"},
        {"full_name": "someone/OCTO-fork", "private": false, "default_branch": "dev"}])",
                                     200));
    // The query is trimmed and matched anywhere in the full name, ignoring case. The entry without
    // a full name does not spoil the answer, a null "private" reads as public, and a missing
    // branch reads as main.
    const auto items = gitHub.search("  octo\t");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0],
              (TarvikConnectorItem{"Octo/Site", "Octo/Site", "private · trunk", TarvikConnectorKind::github}));
    EXPECT_EQ(items[1].subtitle, "public · main");
    EXPECT_EQ(items[2].id, "someone/OCTO-fork");
    // The filter is not part of the request, so this search asks for the same page again and
    // brings the count to two.
    EXPECT_EQ(gitHub.search("tools").size(), 1u);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u); // a page of 50, never a second page
    EXPECT_EQ(requests[0].target, "/user/repos?per_page=50&sort=updated&affiliation=owner,collaborator");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer ghp_token");
    EXPECT_EQ(requests[0].header("X-GitHub-Api-Version"), "2022-11-28");
}

TEST_F(GitHubConnectorTest, FetchDescribesTheRepositoryAddressedSegmentBySegment)
{
    storeKey("ghp_token");
    server.reply("/repos/octo/site", json(R"({"description": "The site", "default_branch": "trunk",
                                              "open_issues_count": 4, "updated_at": "2026-01-02T03:04:05Z"})"));
    EXPECT_EQ(gitHub.fetch("octo/site"),
              "octo/site\nThe site\nDefault branch: trunk\nOpen issues: 4\nLast pushed: 2026-01-02T03:04:05Z");
    // Fields that are absent keep their lines: the description and date stay empty, the branch is
    // main and the issue count 0.
    server.reply("/repos/octo/bare", json("{}"));
    EXPECT_EQ(gitHub.fetch("octo/bare"), "octo/bare\n\nDefault branch: main\nOpen issues: 0\nLast pushed: ");

    // Each segment is escaped by itself, so the question mark cannot start a query, while the
    // slash between owner and name remains. No reply is set for this path, hence the 404.
    EXPECT_EQ(failure([&] { gitHub.fetch("o?x=1/a b"); }), "HTTP 404");
    EXPECT_EQ(server.requests().back().target, "/repos/o%3Fx%3D1/a%20b");
    // An id needs exactly two segments, neither of them empty. These are turned down before
    // anything is sent, so the count stays at the three earlier fetches.
    for (const char* id : {"octo", "octo/site/issues", "/site", "octo/", "../../user"})
        EXPECT_EQ(errorKind([&] { gitHub.fetch(id); }), Kind::notFound) << id;
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST_F(GitHubConnectorTest, RefusalsLimitsAndMalformedAnswers)
{
    storeKey("ghp_token");
    server.reply("/user/repos", json(R"({"message": "Bad credentials"})", 401));
    EXPECT_EQ(errorKind([&] { gitHub.search(""); }), Kind::unauthorised);
    // The service's own message is shown, with the key inside it masked.
    server.reply("/user/repos", json(R"({"message": "API rate limit exceeded for user ghp_token."})", 429));
    EXPECT_EQ(failure([&] { gitHub.search(""); }), "API rate limit exceeded for user ….");
    // This body holds no JSON message to show, so the status is used instead.
    server.reply("/user/repos", {.status = 502, .body = "<html>bad gateway</html>"});
    EXPECT_EQ(failure([&] { gitHub.search(""); }), "HTTP 502");
    // Valid JSON of the wrong shape gives the general unreachable text, whereas broken JSON, as in
    // the next case, lets the decoding error through.
    server.reply("/user/repos", json(R"({"not": "a list"})"));
    EXPECT_EQ(failure([&] { gitHub.search(""); }), TarvikL10n::s("connector.unreachable"));
    server.reply("/user/repos", json("[{"));
    EXPECT_THROW(gitHub.search(""), tarvik::json::DecodeError);
    server.reply("/repos/octo/gone", json(R"({"message": "Not Found"})", 404));
    EXPECT_EQ(failure([&] { gitHub.fetch("octo/gone"); }), "Not Found");
    // A list where one repository is expected counts as not found, not as a decoding failure.
    server.reply("/repos/octo/list", json("[]"));
    EXPECT_EQ(errorKind([&] { gitHub.fetch("octo/list"); }), Kind::notFound);
}
