/*
 * Exercises the HTTP server and the backend's web function over real loopback connections: size
 * and time limits, doubtful framing, line breaks in headers, descriptor shortage, and fetches and
 * searches made for a user. Tests on the fixture start a whole backend with the options they need.
 * Others run a bare HttpServer on a thread of their own, then close it, stop its context and join
 * the thread. Raw connections send what an ordinary client would not, and loopback sites stand in
 * for the web and record the requests that reach them.
 */
#include "BackendSupport/BackendFixture.hpp"

#include "RawConnection.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikBackend/HttpServer.hpp"

#include <boost/asio/io_context.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvik::testing {
namespace {

class ServerTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // The limits are small so that short requests can cross them: 5000 bytes of body pass
        // 4096, a 3000-byte header passes 2048, and a stalled client is dropped after 200 ms.
        start([](backend::BackendOptions& options) {
            options.maxBodyBytes = 4096;
            options.maxHeaderBytes = 2048;
            options.readTimeout = std::chrono::milliseconds(200);
        });
    }

    // Called after a bad request to show that it harmed only its own connection.
    void expectStillServing() { EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200); }
};

TEST_F(ServerTest, OversizedAndMalformedRequestsAreRefusedWithJson)
{
    const auto tooLarge = call("POST", "/auth/v1/otp", std::string(5000, ' '));
    EXPECT_EQ(tooLarge.status, 413);
    EXPECT_TRUE(json::parse(tooLarge.body).contains("message"));

    const auto hugeHeader = call("GET", "/auth/v1/user", {}, {}, {{"X-Filler", std::string(3000, 'a')}});
    EXPECT_EQ(hugeHeader.status, 431);

    // In turn: JSON cut short, an array, a bare string, and an object whose email is a number.
    // Each has to end in a 400 that is itself valid JSON.
    for (const char* body : {"{\"email\":", "[1,2]", "\"text\"", "{\"email\": 42}"}) {
        const auto answer = call("POST", "/auth/v1/otp", body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_NO_THROW(json::parse(answer.body)) << body;
    }
    // The read returns only at the end of the connection, so this also shows that the server
    // closes it after the refusal.
    RawConnection garbage(server->port());
    garbage.send("NOT HTTP AT ALL\r\n\r\n");
    EXPECT_NE(garbage.readToEnd().find(" 400 "), std::string::npos);
    expectStillServing();
}

TEST_F(ServerTest, AnEndlessChunkHeaderIsRefusedOnceItOutgrowsTheLimits)
{
    RawConnection endless(server->port());
    // The chunk announces 2 bytes but its extension never reaches a line end, so no body byte ever
    // arrives to be counted. Its 16384 bytes exceed the body and header limits together, which are
    // 4096 + 2048 = 6144.
    endless.send("POST /auth/v1/otp HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n2;a=" +
                 std::string(16 << 10, 'b'));
    EXPECT_NE(endless.readToEnd().find(" 400 "), std::string::npos);
    expectStillServing();
}

TEST_F(ServerTest, OnlyTheChunkedTransferCodingAloneIsTaken)
{
    const std::string body = R"({"email":"ada@example.org"})";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n";
    char size[16];
    // Chunk sizes are hexadecimal: the body has 27 bytes, so its chunk starts with 1b.
    std::snprintf(size, sizeof size, "%zx", body.size());
    const std::string chunked = std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
    // If a request states its length in two ways, or in a coding the server does not know, two
    // readers may disagree on where it ends, and the rest could pass for another request. Only the
    // first case is unambiguous. The others are an unknown coding, a list of codings, a length
    // beside chunks, and the header given twice.
    const struct {
        std::string headers;
        std::string body;
        const char* status;
    } cases[] = {
        {"Transfer-Encoding: chunked\r\n", chunked, " 200 "},
        {"Transfer-Encoding: xchunked\r\n" + length, body, " 400 "},
        {"Transfer-Encoding: gzip, chunked\r\n", chunked, " 400 "},
        {"Transfer-Encoding: chunked\r\n" + length, chunked, " 400 "},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", chunked, " 400 "},
    };
    for (const auto& entry : cases) {
        RawConnection connection(server->port());
        connection.send("POST /auth/v1/otp HTTP/1.1\r\nHost: x\r\nConnection: close\r\napikey: " +
                        server->publishableKey() + "\r\n" + entry.headers + "\r\n" + entry.body);
        const std::string answer = connection.readToEnd();
        // "HTTP/1.1" fills the first 8 characters, so the next 5 are the status with a space on
        // either side.
        EXPECT_EQ(answer.substr(8, 5), entry.status) << entry.headers;
    }
    const auto lines = console();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "POST /auth/v1/otp: 400 Only the chunked transfer coding is taken, without a Content-Length."),
              lines.end());
}

TEST_F(ServerTest, ASlowClientIsCutOffWhileOthersAreServed)
{
    RawConnection slow(server->port());
    // Promises 100 bytes and sends 8, which leaves the server waiting for the rest.
    slow.send("POST /auth/v1/otp HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{\"email\"");
    expectStillServing();
    // An empty read means that the connection was closed without any answer being written.
    EXPECT_EQ(slow.readToEnd(), "") << "closed once the read time ran out";
    expectStillServing();
}

TEST_F(ServerTest, UnbuiltFunctionsAndUnknownAddressesAnswerClearly)
{
    // A function that is known but not built gives 501, an unknown path 404, and a known path with
    // the wrong method 405.
    const SignedIn user = signIn("ada@example.org");
    const auto answer = call("POST", "/functions/v1/link", "{}", user.access);
    EXPECT_EQ(answer.status, 501);
    EXPECT_NE(json::parse(answer.body).at("error").get<std::string>().find("not available on this server"),
              std::string::npos);
    EXPECT_EQ(call("GET", "/nothing/here").status, 404);
    EXPECT_EQ(call("GET", "/auth/v1/otp").status, 405);
}

TEST_F(ServerTest, TheWelcomeNoticeIsRecordedWithoutAKey)
{
    // Sent through the bare client, so the request carries no apikey header. The second one lacks
    // the fields and is refused for that.
    const auto answer = client.send({.method = "POST",
                                     .url = server->url() + "/api/welcome",
                                     .headers = {{"content-type", "application/json"}},
                                     .body = R"({"email":"ada@example.org","name":"Ada"})"});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(client.send({.method = "POST", .url = server->url() + "/api/welcome", .body = "{}"}).status, 400);
}

// A client with an IPv6 address holds its whole /64: counted by the whole address, it would have
// 2^64 budgets of every per-client limit.
TEST(ClientKeys, AnIPv6ClientIsCountedByItsSlash64AndAnIPv4ClientByItsAddress)
{
    // An IPv4 address mapped into IPv6 counts as the IPv4 one, so a client gains no second budget
    // by it. The two 2001:db8:1:2 addresses share a key and 1:3 gets its own. A scope such as %lo
    // is dropped, and text that is no address is its own key.
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:eeee:dddd:cccc", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"fe80::1%lo", "fe80::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(backend::clientKeyOf(c.address), c.key) << c.address;
}

// Every route's per-client limits count by what the request carries: for an IPv6 client, its /64.
TEST(ClientKeys, ARequestOverIPv6CarriesItsClientsSlash64)
{
    boost::asio::io_context context;
    // Optional so that construction can fail inside the try while the server stays usable after
    // it.
    std::optional<backend::HttpServer> server;
    try {
        server.emplace(
            context, "::1", 0,
            backend::ServerLimits{
                4096, {}, 4096, std::chrono::seconds(10), 64, std::size_t(1) << 20, std::chrono::seconds(10)},
            [](backend::ServerRequest request, backend::ResponderPointer responder) {
                // The answer's body is the client key itself, so the test can read what the
                // handler was given.
                responder->respond({200, {}, request.clientAddress});
            },
            backend::HttpServer::Log{});
    } catch (const std::runtime_error& error) {
        GTEST_SKIP() << "this machine has no IPv6 loopback: " << error.what();
    }
    std::thread serving([&] { context.run(); });
    http::CurlHttpClient client;
    // An ASSERT would return early here and destroy a thread that is still joinable, which ends
    // the process.
    EXPECT_EQ(client.send({.url = "http://[::1]:" + std::to_string(server->port()) + "/"}).body, "::/64");
    // Joining waits for run to return, and stopping the context is what makes it return, so the
    // join comes last.
    server->close();
    context.stop();
    serving.join();
}

TEST(HttpServerHeaders, AnAnswerWhoseHeaderHoldsALineBreakOrNulIsRefusedWhole)
{
    // Whatever a route puts in a header, the server never writes a CR, LF or NUL into one.
    boost::asio::io_context context;
    backend::HttpServer server(
        context, "127.0.0.1", 0,
        {4096, {}, 4096, std::chrono::seconds(10), 64, std::size_t(1) << 20, std::chrono::seconds(10)},
        [](backend::ServerRequest request, backend::ResponderPointer responder) {
            // The query value arrives decoded, so %0D%0A is a real line break by the time it is
            // put in the header.
            const std::string value = request.queryItem("value").value_or("");
            if (request.path == "/stream") {
                // A streamed answer sends its head before any body. When the header is refused,
                // the write and the end still follow, and the client must see a plain 500 all the
                // same.
                responder->beginStream(200, {{"x-echo", value}});
                responder->write("piece", {});
                return responder->endStream();
            }
            responder->respond({200, {{"x-echo", value}}, "whole"});
        },
        {});
    std::thread serving([&] { context.run(); });
    http::CurlHttpClient client;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    for (const char* path : {"/whole", "/stream"}) {
        // The harmless value shows that the echo works, so its absence below means a refusal.
        EXPECT_EQ(client.send({.url = base + path + "?value=plain"}).header("x-echo"), "plain") << path;
        for (const char* value : {"a%0D%0ASet-Cookie:%20taken=1", "a%0ASet-Cookie:%20taken=1", "a%00b", "a%0Db"}) {
            const auto answer = client.send({.url = base + path + "?value=" + value});
            // The answer is replaced as a whole: neither the echo header nor the cookie behind the
            // line break gets out.
            EXPECT_EQ(answer.status, 500) << path << " " << value;
            EXPECT_FALSE(answer.header("x-echo")) << path << " " << value;
            EXPECT_FALSE(answer.header("set-cookie")) << path << " " << value;
        }
    }
    server.close();
    context.stop();
    serving.join();
}

// The process's descriptor limit lowered for one test, given back afterwards.
class LoweredDescriptorLimit {
public:
    // The argument is how many more descriptors may be opened, not the limit itself.
    explicit LoweredDescriptorLimit(rlim_t free)
    {
        getrlimit(RLIMIT_NOFILE, &m_original);
        // Each entry in this directory is one open descriptor, including the one used to list it.
        const auto open = static_cast<rlim_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
        rlimit lowered = m_original;
        // With 20 open and 200 free, the limit becomes 220. Only the soft limit moves; the hard
        // one stays, so the destructor may raise it again.
        lowered.rlim_cur = open + free;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~LoweredDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_original); }

private:
    rlimit m_original{};
};

class ConnectionLimitTest : public BackendFixture {};

TEST_F(ConnectionLimitTest, NearTheDescriptorLimitTheOldestIdleConnectionsMakeRoom)
{
    // Set before the backend starts, so the server runs under the lowered limit from the
    // beginning.
    const LoweredDescriptorLimit limit(200);
    // Idle connections are not cut off by the read time-out during the test.
    start([](backend::BackendOptions& options) { options.readTimeout = std::chrono::minutes(10); });
    // More idle connections than the server keeps under this limit, yet few enough that the
    // test's own ends and the server's fit under it.
    std::vector<std::unique_ptr<RawConnection>> idle;
    // Both ends of a connection live in this process, so 100 of them could use up all 200 free
    // descriptors if the server closed none.
    for (int index = 0; index < 100; ++index)
        idle.push_back(std::make_unique<RawConnection>(server->port()));
    // The first connection opened is the one that has to go. The read waits up to 20 seconds for
    // its end, and a time-out counts as still open.
    EXPECT_TRUE(idle.front()->closedByServer(std::chrono::seconds(20))) << "the oldest idle connection was let go";
    EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}}).status, 200);
    server.reset();
}

class WebTest : public BackendFixture {
protected:
    LoopbackServer site;
};

TEST_F(WebTest, FetchReadsPagesThroughTheFetcherAndLoopbackOnlyWhenAllowed)
{
    // The title and the paragraph differ, so finding the paragraph's words shows that the body's
    // text was read.
    site.reply("/page",
               {.body = "<html><title>T</title><body><p>Hello page</p></body></html>", .contentType = "text/html"});
    start([](backend::BackendOptions& options) { options.allowLoopbackFetch = true; });
    const SignedIn user = signIn("ada@example.org");
    const auto page = post("/functions/v1/web", {{"verb", "fetch"}, {"url", site.url("/page")}}, user.access);
    ASSERT_EQ(page.status, 200) << page.body;
    const json::Value answer = json::parse(page.body);
    EXPECT_NE(answer.at("text").get<std::string>().find("Hello page"), std::string::npos);
    EXPECT_EQ(answer.at("truncated"), false);
    EXPECT_EQ(answer.at("url"), site.url("/page"));

    // A second backend with default options meets the same page, so only the loopback setting can
    // explain the different answer.
    server.reset();
    start();
    const SignedIn again = signIn("bob@example.org");
    const auto refused = post("/functions/v1/web", {{"verb", "fetch"}, {"url", site.url("/page")}}, again.access);
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(json::parse(refused.body).contains("error"));
    // Still one request: the refusal came before anything was sent to the site.
    EXPECT_EQ(site.requests().size(), 1u) << "by default no loopback address is fetched";
}

TEST_F(WebTest, LoopbackOriginsOnTheListAreReadAndNoOtherLoopbackAddress)
{
    LoopbackServer other;
    // Both sites serve the same page, so a fetch that wrongly reached the other one would succeed
    // and be noticed.
    for (LoopbackServer* server : {&site, &other})
        server->reply("/page", {.body = "<html><body><p>Hello page</p></body></html>", .contentType = "text/html"});
    const std::string origin = site.url("");
    start([&](backend::BackendOptions& options) { options.loopbackOriginsRead = {origin}; });
    const SignedIn user = signIn("ada@example.org");
    const auto read = post("/functions/v1/web", {{"verb", "fetch"}, {"url", origin + "/page"}}, user.access);
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_NE(json::parse(read.body).at("text").get<std::string>().find("Hello page"), std::string::npos);

    // With an origin ending in :4000, the second address has port 40000, which a plain prefix
    // match would let through. In the third the listed origin's host and port become user
    // information, and the real host is localhost. The rest try a name for loopback, a local file
    // and a link-local address.
    for (const std::string& address :
         {other.url("/page"), origin + "0/page", origin + "@localhost/page", std::string("http://localhost:8000/"),
          std::string("file:///etc/passwd"), std::string("http://169.254.169.254/latest/meta-data/")}) {
        const auto refused = post("/functions/v1/web", {{"verb", "fetch"}, {"url", address}}, user.access);
        EXPECT_EQ(refused.status, 400) << address << ": " << refused.body;
    }
    EXPECT_EQ(site.requests().size(), 1u);
    EXPECT_TRUE(other.requests().empty()) << "another port of loopback is not on the list";
}

TEST_F(WebTest, SlowWebCallsDoNotHoldBackSignIn)
{
    constexpr int slowSearches = 4;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool released = false;
    // Each search is counted and then held until the test releases it, which keeps the backend's
    // calls open for as long as needed.
    site.handle("/search", [&](const LoopbackServer::Received&) {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        return LoopbackReply{.body = "[]", .contentType = "application/json"};
    });
    start([&](backend::BackendOptions& options) { options.searchURL = site.url("/search"); });
    const SignedIn user = signIn("ada@example.org");
    // Declared after the mutex, the condition and the flags, so these threads are joined before
    // anything the handler uses goes away.
    std::vector<std::jthread> searches;
    for (int index = 0; index < slowSearches; ++index)
        searches.emplace_back([&] { post("/functions/v1/web", {{"verb", "search"}, {"query", "slow"}}, user.access); });
    {
        std::unique_lock lock(mutex);
        // Sign-in is tried only once all four searches are being held at the same time; earlier,
        // it might simply have overtaken them.
        changed.wait(lock, [&] { return arrived == slowSearches; });
    }
    // Time-limited only so that a server that makes sign-in wait fails here instead of hanging.
    int signInStatus = 0;
    // A time-out leaves the status at 0 and still goes on to the release below. If the error
    // escaped, the search threads would be joined while their searches were still held, and the
    // test would hang.
    try {
        signInStatus = client
                           .send({.method = "POST",
                                  .url = server->url() + "/auth/v1/otp",
                                  .headers = {{"apikey", server->publishableKey()}},
                                  .body = R"({"email":"bob@example.org"})",
                                  .timeout = std::chrono::seconds(20)})
                           .status;
    } catch (const http::Error&) {}
    {
        // Changed under the mutex, so a handler between checking the flag and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    EXPECT_EQ(signInStatus, 200) << "answered while every search still waits";
}

TEST_F(WebTest, SearchAsksTheConfiguredServiceOrSaysNoneIsSet)
{
    // The second result has no url and has to be missing from the answer.
    site.reply("/search", {.body = R"([{"url":"https://a.example","title":"A","age":"2 days"},{"title":"no url"}])",
                           .contentType = "application/json"});
    start([&](backend::BackendOptions& options) { options.searchURL = site.url("/search"); });
    const SignedIn user = signIn("ada@example.org");
    const auto found = post("/functions/v1/web", {{"verb", "search"}, {"query", "a&b c"}}, user.access);
    ASSERT_EQ(found.status, 200) << found.body;
    EXPECT_EQ(json::parse(found.body).at("results"),
              json::parse(R"([{"url":"https://a.example","title":"A","age":"2 days"}])"));
    // The ampersand and the space must be encoded: a bare & would end the query after "a" and
    // start a new parameter.
    EXPECT_EQ(site.requests().at(0).target, "/search?q=a%26b%20c");

    server.reset();
    start();
    const SignedIn again = signIn("bob@example.org");
    const auto unset = post("/functions/v1/web", {{"verb", "search"}, {"query", "x"}}, again.access);
    EXPECT_EQ(unset.status, 503);
    // The error names the setting that is missing, so whoever runs the server knows what to set.
    EXPECT_NE(json::parse(unset.body).at("error").get<std::string>().find("TARVIK_SEARCH_URL"), std::string::npos);
}

} // namespace
} // namespace tarvik::testing
