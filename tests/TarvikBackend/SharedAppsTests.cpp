/*
 * Tests the shared_apps REST table and the /a/ link pages of a backend started afresh for each
 * test. Rows are built by sharedApp, posted through insert and fetched through read, and both go
 * through send, which supplies the key. The tests check the status of a request and then often
 * read the table again, since a refusal must also leave the stored rows as they were. Time comes
 * from the fixture's clock, so timestamps and the hourly bound can be checked without waiting.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "Support/LookAlikeNames.hpp"

#include "TarvikPlatform/Http.hpp"

namespace tarvik::testing {
namespace {

json::Value sharedApp(const std::string& code, const json::Value& document)
{
    // Each inner pair starts with a string, so the braces build a JSON object with two members
    // rather than an array of arrays.
    return {{"short_code", code}, {"document", document}};
}

class SharedAppsTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // The bound is kept small so that one test can reach it. Every other test here must
        // therefore keep its successful adds within five, unless it advances the clock.
        start([](backend::BackendOptions& options) { options.sharedAppInsertsPerHour = 5; });
    }

    // Every request as the application sends it: the publishable key in both headers.
    http::Response send(const std::string& method, const std::string& query, const std::string& body = {},
                        std::vector<http::Header> headers = {})
    {
        // The key passed here becomes the bearer token. Without it, call sends the key as apikey
        // only, which the table answers with 401.
        return call(method, "/rest/v1/shared_apps" + query, body, server->publishableKey(), std::move(headers));
    }
    // The default Prefer header asks for no representation of the new row, which is why a
    // successful add has an empty body. Passing other headers replaces it.
    http::Response insert(const json::Value& row, std::vector<http::Header> headers = {{"Prefer", "return=minimal"}})
    {
        return send("POST", "", json::dump(row), std::move(headers));
    }
    json::Value read(const std::string& code)
    {
        // The code is percent-encoded because it may hold non-ASCII letters: "café" travels as
        // caf%C3%A9. A code nobody has added gives status 200 and an empty array, not an error.
        const auto answer = send("GET", "?short_code=eq." + http::escapePathSegment(code) + "&select=document&limit=1");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }
};

TEST_F(SharedAppsTest, AnAppIsAddedOnceUnderItsCodeAndReadBackByIt)
{
    const auto added = insert(sharedApp("K7M2Q9XA", {{"name", "Grocer"}}));
    EXPECT_EQ(added.status, 201);
    EXPECT_EQ(added.body, "");
    EXPECT_EQ(read("K7M2Q9XA"), json::Value::parse(R"([{"document":{"name":"Grocer"}}])"));
    EXPECT_EQ(read("k7m2q9xa"), json::Value::array()) << "codes are exact";
    EXPECT_EQ(read("café"), json::Value::array());

    const auto taken = insert(sharedApp("K7M2Q9XA", {{"name", "Other"}}));
    EXPECT_EQ(taken.status, 409);
    // 23505 is PostgreSQL's code for a unique violation.
    EXPECT_EQ(json::parse(taken.body).at("code"), "23505");
    ASSERT_EQ(insert(sharedApp("café", {{"name", "Café"}})).status, 201);
    EXPECT_EQ(read("café")[0].at("document").at("name"), "Café");
    EXPECT_EQ(read("K7M2Q9XA")[0].at("document").at("name"), "Grocer") << "a taken code keeps its app";
    // An exact match is possible because this test never advances the clock between the add and
    // this comparison.
    const auto created = json::parse(send("GET", "?short_code=eq.K7M2Q9XA&select=created_at").body);
    EXPECT_EQ(created[0].at("created_at"), iso8601(clock.now())) << "the server sets the time";
}

TEST_F(SharedAppsTest, NothingListsChangesReplacesOrRemovesASharedApp)
{
    ASSERT_EQ(insert(sharedApp("K7M2Q9XA", {{"name", "Grocer"}})).status, 201);
    // It reuses the stored code with another name, so if an upsert got through, the final read
    // would show "Replaced" instead of "Grocer".
    const std::string replacing = json::dump(sharedApp("K7M2Q9XA", {{"name", "Replaced"}}));
    // The blob alone is 5 * 1,048,576 = 5,242,880 characters, so the JSON around it takes the
    // request body past 5 MiB.
    json::Value large = {{"name", "Large"}, {"blob", std::string(std::size_t(5) << 20, 'x')}};
    // One refused request and its expected status: 403 for listings and upserts, 400 for filters,
    // columns or rows that are not accepted, 405 for methods the table does not offer, 413 for
    // size.
    struct Case {
        const char* name;
        std::string method;
        std::string query;
        std::string body;
        std::vector<http::Header> headers;
        int status;
    } cases[] = {
        {"a listing", "GET", "?select=short_code,document", "", {}, 403},
        {"a listing by limit", "GET", "?limit=100", "", {}, 403},
        {"a filter that is not eq", "GET", "?short_code=neq.X", "", {}, 400},
        {"a pattern", "GET", "?short_code=like.*", "", {}, 400},
        {"another filter", "GET", "?short_code=eq.K7M2Q9XA&or=(short_code.neq.X)", "", {}, 400},
        {"two codes", "GET", "?short_code=eq.A&short_code=eq.B", "", {}, 400},
        {"an unknown column", "GET", "?short_code=eq.A&select=client", "", {}, 400},
        {"an upsert", "POST", "", replacing, {{"Prefer", "resolution=merge-duplicates"}}, 403},
        {"an upsert ignoring duplicates", "POST", "", replacing, {{"Prefer", "resolution=ignore-duplicates"}}, 403},
        {"a change", "PATCH", "?short_code=eq.K7M2Q9XA", R"({"document":{"name":"Changed"}})", {}, 405},
        {"a removal", "DELETE", "?short_code=eq.K7M2Q9XA", "", {}, 405},
        {"a server time given", "POST", "", R"({"short_code":"T1","document":{},"created_at":"2001"})", {}, 400},
        {"several rows", "POST", "", "[" + replacing + "]", {}, 400},
        {"a document that is text", "POST", "", R"({"short_code":"T2","document":"{}"})", {}, 400},
        {"an empty code", "POST", "", R"({"short_code":"","document":{}})", {}, 400},
        {"a code with a line break", "POST", "", R"({"short_code":"A\nB","document":{}})", {}, 400},
        {"a code of 65 characters",
         "POST",
         "",
         json::dump(sharedApp(std::string(65, 'A'), json::Value::object())),
         {},
         400},
        {"a code of 64 characters",
         "POST",
         "",
         json::dump(sharedApp(std::string(64, 'A'), json::Value::object())),
         {},
         400},
        {"a document of 5 MiB", "POST", "", json::dump(sharedApp("big-one", large)), {}, 413},
    };
    for (const Case& attempt : cases) {
        // This calls send rather than insert, so that a case carries exactly its own headers and a
        // raw body, even one that is not a single row.
        const auto answer = send(attempt.method, attempt.query, attempt.body, attempt.headers);
        EXPECT_EQ(answer.status, attempt.status) << attempt.name << ": " << answer.body;
    }
    EXPECT_EQ(read("K7M2Q9XA")[0].at("document").at("name"), "Grocer");
    // A refusal status alone does not prove that nothing was written, so the codes named in
    // refused rows are looked up too.
    for (const char* code : {"T1", "T2", "big-one"})
        EXPECT_EQ(read(code), json::Value::array()) << code;
    // Ten POSTs were refused before this one. That it still succeeds shows that refused adds do
    // not use up the five allowed in an hour.
    EXPECT_EQ(insert(sharedApp(std::string(32, 'a'), json::Value::object())).status, 201) << "32 letters are a name";
}

// Beside two published names, an attacker publishes their look-alikes and paths, each of which
// would have had a page of its own.
TEST_F(SharedAppsTest, AWebNameIsStoredOnlyInTheOneFormTheApplicationWritesIt)
{
    // These adds and the short code at the end share the bound of five, so takenWebNames can hold
    // at most four names before the last add would get 429.
    for (const std::string_view taken : takenWebNames)
        ASSERT_EQ(insert(sharedApp(std::string(taken), {{"name", "Real"}})).status, 201) << taken;
    for (const std::string_view lookAlike : lookAlikeWebNames) {
        const std::string code(lookAlike);
        EXPECT_EQ(insert(sharedApp(code, {{"name", "Fake"}})).status, 400) << code;
        EXPECT_EQ(read(code), json::Value::array()) << code;
        // No page of its own ("/a/.." is the server's root, which a client resolves it to).
        EXPECT_NE(client.send({.method = "GET", .url = server->url() + "/a/" + http::escapePathSegment(code)}).status,
                  200)
            << code;
    }
    EXPECT_EQ(insert(sharedApp("K7M2Q9XA", {{"name", "Shared by link"}})).status, 201) << "a short code";
}

TEST_F(SharedAppsTest, TheTableIsReachedWithThePublishableKeyAsTheBearerAndAddsAreBoundedPerAddress)
{
    // No app is stored under this code. The 200 below means only that the request was let through,
    // with nothing found.
    const std::string path = "/rest/v1/shared_apps?short_code=eq.A";
    EXPECT_EQ(call("GET", path).status, 401) << "the key only as apikey";
    const auto person = signIn("ada@example.org");
    EXPECT_EQ(call("GET", path, {}, person.access).status, 401) << "a person's token is not the share's key";
    EXPECT_EQ(call("GET", path, {}, server->publishableKey()).status, 200);

    // Five fit in the hour (the bound this server was started with).
    for (int index = 0; index < 5; ++index)
        ASSERT_EQ(insert(sharedApp("code-" + std::to_string(index), json::Value::object())).status, 201) << index;
    // The sixth add within the hour, after code-0 to code-4.
    const auto limited = insert(sharedApp("code-5", json::Value::object()));
    EXPECT_EQ(limited.status, 429) << limited.body;
    // One second more than the 3600 of an hour, so the earlier adds no longer count. The same code
    // is then accepted with 201 rather than 409, so the limited attempt stored nothing.
    clock.advance(3601);
    EXPECT_EQ(insert(sharedApp("code-5", json::Value::object())).status, 201) << "the bound is per hour";
}

TEST_F(SharedAppsTest, TheLinkPageNamesTheAppEscapedAndLinksToTheApplication)
{
    // The name holds angle brackets, an ampersand and double quotes, each of which must reach the
    // page as an entity.
    ASSERT_EQ(insert(sharedApp("K7M2Q9XA", {{"name", "<script>alert(1)</script> & \"Co\""}})).status, 201);
    ASSERT_EQ(insert(sharedApp("café", {{"name", "Café"}})).status, 201);
    const auto page = client.send({.url = server->url() + "/a/K7M2Q9XA"});
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("content-type").value_or(""), "text/html; charset=utf-8");
    // This searches the whole page, so it would also fail if the page's own markup gained a plain
    // script element.
    EXPECT_EQ(page.body.find("<script>"), std::string::npos) << page.body;
    EXPECT_NE(page.body.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;Co&quot;"), std::string::npos)
        << page.body;
    EXPECT_NE(page.body.find("href=\"viruviredaro://a/K7M2Q9XA\""), std::string::npos) << page.body;

    // C3 A9 is the UTF-8 form of é. The page must find the app by the decoded code, yet write the
    // code percent-encoded again in its link.
    const auto named = client.send({.url = server->url() + "/a/caf%C3%A9"});
    ASSERT_EQ(named.status, 200);
    EXPECT_NE(named.body.find("href=\"viruviredaro://a/caf%C3%A9\""), std::string::npos) << named.body;
    EXPECT_EQ(client.send({.url = server->url() + "/a/NOSUCH"}).status, 404);
    EXPECT_EQ(client.send({.url = server->url() + "/a/"}).status, 404);
}

} // namespace
} // namespace tarvik::testing
