#include "BackendSupport/BackendFixture.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "Support/ErrorOf.hpp"
#include "TarvikMacApp/AgentTools/WebClient.hpp"

using tarvik::testing::errorOf;
using tarvik::testing::ScopedEnvironment;
namespace json = tarvik::json;

class WebClientTest : public tarvik::testing::StandInBackendTest {
protected:
    // Turns a failure into its message so that tests can compare plain text. An operation that
    // returns normally gives "(no failure)", which matches none of the expected messages and so
    // shows up as a readable mismatch.
    std::string failureOf(const std::function<void()>& operation)
    {
        const auto failure = errorOf<TarvikWebClient::Failure>(operation);
        return failure ? failure->message : "(no failure)";
    }
};

TEST_F(WebClientTest, SendsExactlyTheVerbAndItsOneArgument)
{
    answer("web", 200, R"({"results":[],"summary":""})");
    // The spaces at both ends and the accented letter are deliberate: the query must reach the
    // body untrimmed and unchanged.
    TarvikWebClient::search("  café prices ", tokenSource());
    auto request = server.requests().back();
    EXPECT_EQ(request.target, "/functions/v1/web");
    EXPECT_EQ(lastBody(), (json::Value{{"verb", "search"}, {"query", "  café prices "}}));
    EXPECT_EQ(request.header("apikey"), publishableKey);
    EXPECT_EQ(request.header("Authorization"), "Bearer access-token");
    EXPECT_EQ(request.header("content-type"), "application/json");

    answer("web", 200, R"({"text":"page"})");
    TarvikWebClient::read("example.org/a", tokenSource());
    EXPECT_EQ(lastBody(), (json::Value{{"verb", "fetch"}, {"url", "example.org/a"}}));
}

TEST_F(WebClientTest, WithoutKeyOrTokenNothingIsSent)
{
    {
        // The key is absent just inside this block. Both key and token are missing here, and the
        // key's message wins.
        ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
        EXPECT_EQ(failureOf([&] { TarvikWebClient::search("q", tokenSource(std::nullopt)); }),
                  "This build has no project configured.");
        // The missing key is noticed before the token source is asked.
        EXPECT_EQ(tokenRequests, 0);
    }
    // With the key back in place, the absent token is what stops the call.
    EXPECT_EQ(failureOf([&] { TarvikWebClient::read("https://a.example", tokenSource(std::nullopt)); }),
              "Sign in again — the session expired.");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebClientTest, FailuresReadTheErrorFirst)
{
    struct Case {
        int status;
        std::string body;
        std::string message;
    };
    // The order of preference is "error", then "message", then the status: a 429 with both fields
    // reads "limited", and a 502 with an empty body reads "HTTP 502". A search answer with status
    // 200 still fails when it holds an error.
    const Case cases[] = {
        {429, R"({"message":"slow down"})", "slow down"},
        {429, R"({"error":"limited","message":"slow down"})", "limited"},
        {502, "", "HTTP 502"},
        {200, R"({"error":"no search service"})", "no search service"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        answer("web", testCase.status, testCase.body);
        EXPECT_EQ(failureOf([&] { TarvikWebClient::search("q", tokenSource()); }), testCase.message);
    }
}

TEST_F(WebClientTest, ReadsWhatTheAnswerHoldsAndDefaultsTheRest)
{
    // Three entries give two results: the one without a url is dropped, and the one without a
    // title uses its address as title and has an empty age.
    answer("web", 200,
           R"({"results":[{"url":"https://a.example","title":"A","age":"2 days"},{"title":"no address"},)"
           R"({"url":"https://b.example"}],"summary":"Both agree."})");
    auto found = TarvikWebClient::search("q", tokenSource());
    EXPECT_EQ(found.results, (std::vector<TarvikWebClient::Result>{{"A", "https://a.example", "2 days"},
                                                                   {"https://b.example", "https://b.example", {}}}));
    EXPECT_EQ(found.summary, "Both agree.");

    // One entry that is not an object empties the whole list, even though the entry before it is
    // good. A summary of the wrong type becomes an empty string.
    answer("web", 200, R"({"results":[{"url":"https://a.example"},"stray"],"summary":3})");
    found = TarvikWebClient::search("q", tokenSource());
    EXPECT_TRUE(found.results.empty());
    EXPECT_EQ(found.summary, "");

    // For read, an error beside a text does not throw: the text is returned. The answer names no
    // url, so the page carries the address that was asked for.
    answer("web", 200, R"({"error":"cut short","text":"Body","truncated":true})");
    auto page = TarvikWebClient::read("https://asked.example", tokenSource());
    EXPECT_EQ(page.url, "https://asked.example");
    EXPECT_EQ(page.text, "Body");
    EXPECT_TRUE(page.truncated);

    // Valid JSON that is not an object gives an empty page instead of a failure.
    answer("web", 200, "[1,2]");
    page = TarvikWebClient::read("https://asked.example", tokenSource());
    EXPECT_EQ(page.url, "https://asked.example");
    EXPECT_EQ(page.text, "");
    EXPECT_FALSE(page.truncated);
}

TEST(MacSource, ReadIsPartOfIdentity)
{
    EXPECT_NE((TarvikMacSource{"A", "https://a.example", false}), (TarvikMacSource{"A", "https://a.example", true}));
}

// The client against the local backend's own web function.
class WebClientOnBackend : public tarvik::testing::BackendFixture {};

TEST_F(WebClientOnBackend, SearchesAndReadsThroughTheBackend)
{
    tarvik::testing::LoopbackServer web;
    web.reply("/search", {.body = R"([{"url":"https://found.example","title":"Found","age":"1 hour"}])",
                          .contentType = "application/json"});
    web.reply("/page", {.body = "<html><body><p>The page text.</p></body></html>", .contentType = "text/html"});
    // Search goes to the loopback server, and loopback fetching is switched on because the page to
    // read is served from there as well.
    start([&](tarvik::backend::BackendOptions& options) {
        options.searchURL = web.url("/search");
        options.allowLoopbackFetch = true;
    });
    pointClientsHere();
    const auto access = signIn("reader@example.org").access;
    const auto token = [&]() -> std::optional<std::string> { return access; };

    const auto found = TarvikWebClient::search("what is found", token);
    EXPECT_EQ(found.results, (std::vector<TarvikWebClient::Result>{{"Found", "https://found.example", "1 hour"}}));
    // The query is percent-encoded on its way to the search service, each space becoming %20.
    EXPECT_EQ(web.requests().front().target, "/search?q=what%20is%20found");

    const auto page = TarvikWebClient::read(web.url("/page"), token);
    EXPECT_NE(page.text.find("The page text."), std::string::npos);

    // The backend's own wording for a rejected token has to come through the client unchanged.
    const auto refused = errorOf<TarvikWebClient::Failure>(
        [&] { TarvikWebClient::search("q", [] { return "stale"; }); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "The access token is not valid or has expired.");
}
