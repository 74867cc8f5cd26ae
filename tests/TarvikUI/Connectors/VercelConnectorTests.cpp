/*
 * Tests how the Vercel connector searches projects across scopes and fetches a project's latest
 * deployment. Search takes its scopes from /v2/teams, or from /v2/user when the team list is
 * refused, and then lists /v9/projects per scope; fetch finds the project's team before asking
 * /v6/deployments. The loopback server answers by path, and the recorded request targets show
 * which scopes were asked and in what order.
 */
#include "TarvikUI/Connectors/VercelConnector.hpp"

#include "ServiceFixture.hpp"

#include <algorithm>

using Kind = TarvikConnectorError::Kind;

class VercelConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    VercelConnectorTest() : ServiceFixture(TarvikConnectorKind::vercel) {}

    // Projects answered per scope: the personal list without a team, the team's list with its id.
    void projects(std::string personal, std::string team)
    {
        // The handler keeps its own copies of both bodies, because the server calls it after this
        // method has returned.
        server.handle("/v9/projects", [=](const tarvik::testing::LoopbackRequest& request) {
            return json(request.target.find("teamId=team_1") != std::string::npos ? team : personal);
        });
    }

    std::vector<std::string> targets(const std::string& path) const
    {
        std::vector<std::string> found;
        for (const auto& request : server.requests()) {
            if (request.target.starts_with(path))
                found.push_back(request.target);
        }
        return found;
    }

    TarvikVercelConnector vercel;
};

TEST_F(VercelConnectorTest, SearchGoesThroughThePersonalScopeAndEveryListedTeam)
{
    storeKey("vercel_token");
    // The entry without an id yields no request of its own; the slug acme becomes the other team's
    // label.
    server.reply("/v2/teams", json(R"({"teams": [{"id": "team_1", "slug": "acme"}, {"name": "no id"}]})"));
    // A project without a name is left out, and the next page that the team's answer offers is not
    // requested.
    projects(R"({"projects": [{"id": "prj_a", "name": "Blog", "latestDeployments": [{"readyState": "READY"}]},
                              {"id": "prj_x"}]})",
             R"({"projects": [{"id": "prj_b", "name": "Shop"}], "pagination": {"next": 123}})");

    const auto items = vercel.search("");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], (TarvikConnectorItem{"prj_a", "Blog", "personal · READY", TarvikConnectorKind::vercel}));
    EXPECT_EQ(items[1],
              (TarvikConnectorItem{"prj_b", "Shop", "acme · no deployments yet", TarvikConnectorKind::vercel}));
    // The filter ignores surrounding spaces and case, so " SHOP " finds Shop and leaves out Blog.
    // Both lists are fetched again for it, which gives the four targets below.
    EXPECT_EQ(vercel.search(" SHOP ").size(), 1u);
    EXPECT_EQ(targets("/v9/projects"),
              (std::vector<std::string>{"/v9/projects?limit=50", "/v9/projects?limit=50&teamId=team_1",
                                        "/v9/projects?limit=50", "/v9/projects?limit=50&teamId=team_1"}));
    EXPECT_EQ(server.requests().front().header("Authorization"), "Bearer vercel_token");
}

TEST_F(VercelConnectorTest, WithoutTeamsTheDefaultTeamOrThePersonalScopeAloneIsSearched)
{
    storeKey("vercel_token");
    server.reply("/v2/teams", json(R"({"error": {"message": "Not authorized"}})", 403));
    server.reply("/v2/user", json(R"({"user": {"username": "ada"}})"));
    projects(R"({"projects": [{"id": "prj_a", "name": "Blog"}]})", R"({"projects": []})");
    // When the personal scope alone is searched, the subtitle leaves out its label; a default team
    // is labelled team, as the last check shows.
    EXPECT_EQ(vercel.search("").front().subtitle, "no deployments yet");

    projects(R"({"projects": []})", R"({"projects": []})");
    // An empty query that finds nothing is reported as a wrong scope, while two spaces count as a
    // search and may come back empty.
    EXPECT_EQ(failure([&] { vercel.search(""); }), TarvikL10n::s("vercel.wrongScope"));
    EXPECT_TRUE(vercel.search("  ").empty());

    server.reply("/v2/user", json(R"({"user": {"defaultTeamId": "team_1"}})"));
    projects(R"({"projects": []})", R"({"projects": [{"id": "prj_b", "name": "Shop"}]})");
    EXPECT_EQ(vercel.search("").front().subtitle, "team · no deployments yet");
}

TEST_F(VercelConnectorTest, FailedListingsFailOnlyWhenNothingWasFound)
{
    storeKey("vercel_token");
    server.reply("/v2/teams", json(R"({"teams": [{"id": "team_1", "name": "Acme"}]})"));
    server.handle("/v9/projects", [](const tarvik::testing::LoopbackRequest& request) {
        return request.target.find("teamId") != std::string::npos
                   ? json(R"({"error": {"message": "Rate limit exceeded"}})", 429)
                   : json(R"({"projects": [{"id": "prj_a", "name": "Blog"}]})");
    });
    EXPECT_EQ(vercel.search("").size(), 1u);

    server.reply("/v2/teams", json(R"({"error": {"message": "Invalid token"}})", 401));
    server.reply("/v2/user", json(R"({"error": {"message": "Invalid token"}})", 401));
    // Each failure says what happened, not that the service could not be reached.
    const struct {
        tarvik::testing::LoopbackReply projects;
        std::string says;
    } cases[] = {
        {json(R"({"error": {"message": "Invalid token"}})", 401), "Invalid token"},
        {json("{}", 429), "HTTP 429"},
        {{.status = 302, .headers = {{"Location", "https://vercel.com/login"}}}, "HTTP 302"},
        {json("{ not json"), TarvikL10n::s("connector.unreachable")},
    };
    // An error answer without a message is described by its status, as in HTTP 429; the redirect
    // is reported as HTTP 302 and not followed.
    for (const auto& example : cases) {
        // This reply takes the place of the handler set above for the same path, so the personal
        // listing now fails as well.
        server.reply("/v9/projects", example.projects);
        EXPECT_EQ(failure([&] { vercel.search(""); }), example.says);
    }
}

TEST_F(VercelConnectorTest, FetchAsksWithinTheTeamThatThisTokenFoundTheProjectUnder)
{
    storeKey("first_token");
    server.reply("/v2/teams", json(R"({"teams": [{"id": "team_1", "name": "Acme"}]})"));
    projects(R"({"projects": []})", R"({"projects": [{"id": "prj b", "name": "Shop"}]})");
    server.reply("/v6/deployments", json(R"({"deployments": [{"url": "shop.vercel.app", "readyState": "BUILDING"}]})"));

    EXPECT_EQ(vercel.fetch("prj b"),
              "Project: prj b\nLatest deployment: https://shop.vercel.app\nState: BUILDING (preview)");
    EXPECT_EQ(targets("/v6/deployments").back(), "/v6/deployments?projectId=prj%20b&limit=1&teamId=team_1");

    // Another token sees no team: it must not borrow the first token's team for the same project.
    storeKey("second_token");
    server.reply("/v2/teams", json(R"({"teams": []})"));
    projects(R"({"projects": []})", R"({"projects": []})");
    vercel.fetch("prj b");
    EXPECT_EQ(targets("/v6/deployments").back(), "/v6/deployments?projectId=prj%20b&limit=1");

    // An empty list is a normal answer with its own text, a service error passes its message on,
    // and a list of the wrong type counts as not found.
    server.reply("/v6/deployments", json(R"({"deployments": []})"));
    EXPECT_EQ(vercel.fetch("prj b"), TarvikL10n::s("vercel.noDeployments"));
    server.reply("/v6/deployments", json(R"({"error": {"message": "Project not found"}})", 404));
    EXPECT_EQ(failure([&] { vercel.fetch("prj b"); }), "Project not found");
    server.reply("/v6/deployments", json(R"({"deployments": "none"})"));
    EXPECT_EQ(errorKind([&] { vercel.fetch("prj b"); }), Kind::notFound);
}
