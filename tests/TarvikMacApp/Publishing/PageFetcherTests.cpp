/*
 * Checks how a page address becomes a verdict, using a loopback server that serves prepared
 * replies. The gatherer built here has a real page fetcher and an address policy widened just
 * enough to reach that server. One test sends a table of addresses through probe, from redirects
 * and errors to addresses that must not be fetched. The other calls session directly to see that a
 * long page is cut at its byte limit.
 */
#include "TarvikMacApp/Publishing/PageFetcher.hpp"

#include "Support/LoopbackServer.hpp"
#include "TarvikUI/Publishing/ReviewFacts.hpp"

#include <gtest/gtest.h>

namespace pageFetcherTests {

using URLVerdict = TarvikReviewFacts::URLVerdict;
using tarvik::testing::LoopbackServer;

namespace {

// Loopback pages stand in for the public web: the address tests let this server alone through.
TarvikReviewGatherer gathererFor(const LoopbackServer& server)
{
    // The trailing slash ends the port number in the prefix. Without it, a server on port 80 would
    // also let through an address on port 8080.
    const std::string own = server.url("/");
    // The address string is captured by value because the policy goes on living in the returned
    // gatherer after this function ends.
    TarvikWeb::AddressPolicy policy{[own](std::string_view address) {
                                        return std::string(address).starts_with(own) || TarvikWeb::isPublic(address);
                                    },
                                    [](std::string_view ip) { return ip == "127.0.0.1" || TarvikWeb::isPublicIP(ip); }};
    return {TarvikASCClient({}, nullptr), tarvikPageFetcher(policy)};
}

} // namespace

TEST(PageProbe, JudgesEachPageAsAReviewerWould)
{
    LoopbackServer server;
    server.reply("/missing", {.status = 404});
    server.reply("/error", {.status = 500});
    // Followed by the client, this must end at /policy with the words found there, so the verdict
    // is that of the target and not of the 302.
    server.reply("/moved", {.status = 302, .headers = {{"Location", "/policy"}}});
    server.reply("/policy", {.body = "<h1>Our PRIVACY Policy</h1>", .contentType = "text/html"});
    // The page has no Latin letters in its text, so it passes only if the word list and the
    // matching go beyond ASCII.
    server.reply("/russian", {.body = "<p>\u041f\u043e\u043b\u0438\u0442\u0438\u043a\u0430 "
                                      "\u041a\u041e\u041d\u0424\u0418\u0414\u0415\u041d\u0426\u0418\u0410\u041b\u042c"
                                      "\u041d\u041e\u0421\u0422\u0418</p>",
                              .contentType = "text/html"});
    // The word is on the page, but behind 200,000 other characters. A probe that read everything
    // would find it, so wrongContent shows that only the start is judged.
    server.reply("/late", {.body = std::string(200'000, 'x') + "privacy", .contentType = "text/html"});
    server.reply("/empty", {.body = ""});
    const auto gatherer = gathererFor(server);
    const std::vector<std::string>& words = TarvikReviewGatherer::privacyPolicyWords();
    const std::string base = server.url("");
    struct Case {
        std::string address;
        bool expectsWords;
        URLVerdict verdict;
    };
    const std::vector<Case> cases = {
        {base + "/missing", false, URLVerdict::broken(404)},
        {base + "/error", false, URLVerdict::broken(500)},
        {base + "/moved", true, URLVerdict::reachable()},
        {"\t" + base + "/policy ", true, URLVerdict::reachable()},
        {base + "/russian", true, URLVerdict::reachable()},
        {base + "/late", true, URLVerdict::wrongContent()},
        {base + "/empty", true, URLVerdict::wrongContent()},
        {base + "/empty", false, URLVerdict::reachable()},
        // Written in capitals, the scheme is still the page's own: no second one is put in front.
        {"HTTP://" + base.substr(7) + "/policy", true, URLVerdict::reachable()},
        {"   ", true, URLVerdict::absent()},
        {"ftp://example.com/privacy", true, URLVerdict::broken(0)},
        {"javascript:alert(1)", true, URLVerdict::broken(0)},
        // A private address is never fetched.
        {"http://10.0.0.1/privacy", true, URLVerdict::unreachable()},
    };
    // An empty word list switches the content check off, leaving only the question of whether the
    // page answers.
    for (const auto& item : cases)
        EXPECT_EQ(gatherer.probe(item.address, item.expectsWords ? words : std::vector<std::string>{}), item.verdict)
            << item.address;
    for (const auto& request : server.requests())
        EXPECT_EQ(request.header("User-Agent"), "Mozilla/5.0 (compatible; ViruviRedaro Review Rehearsal)");
}

TEST(PageProbe, ReadsNoMoreThanItsLimitOfAPage)
{
    LoopbackServer server;
    // Sends 64 chunks of 64 KiB, 4 MiB in all. A chunked reply does not announce its length, so
    // the limit has to be applied while the body arrives.
    server.replyChunked("/huge", std::vector<std::string>(64, std::string(64 * 1024, 'a')));
    const auto fetched = gathererFor(server).session(
        {.url = server.url("/huge"), .headers = {}, .byteLimit = TarvikReviewGatherer::pageBytes}, {});
    const auto* page = std::get_if<TarvikPageFetch::Page>(&fetched);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Reaching the limit is not a failure: the result is still a page with its status, cut to
    // exactly the limit.
    EXPECT_EQ(page->firstBytes.size(), TarvikReviewGatherer::pageBytes);
}

} // namespace pageFetcherTests
