/*
 * Tests web access in layers, from pure text functions up to real transfers. The first tables
 * cover checking an address, judging a host by its text, judging the IP address of a connection,
 * and reducing markup to plain text. The fetch tests then combine these against a loopback server
 * that replays prepared replies and records requests. Since the standard policy refuses loopback,
 * those tests pass in an address policy with two predicates, one for the address text and one for
 * the connected IP, and vary them to show which one refuses.
 */
#include "TarvikEngine/Web.hpp"

#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"

#include <gtest/gtest.h>

namespace {

// Gives back the caught TarvikWebError for comparison, so that each case states only the failing
// call.
template <typename Operation>
auto webErrorOf(Operation&& operation)
{
    return tarvik::testing::errorOf<TarvikWebError>(std::forward<Operation>(operation));
}

TEST(WebAddressTest, CheckAcceptsOnlyPublicHttpAddresses)
{
    // The scheme is lower-cased and dot segments are resolved, so "/a/../b" becomes "/b" while the
    // query stays.
    EXPECT_EQ(TarvikWeb::check("HTTPS://example.com/a/../b?q=1"), "https://example.com/b?q=1");
    // Resolved against the base like a link on a page: from "/a/b/", "../c" climbs to "/a/c". In
    // the next case, an address starting with "//" takes only the scheme from the base.
    EXPECT_EQ(TarvikWeb::check("../c?x", std::string_view("http://example.com/a/b/")), "http://example.com/a/c?x");
    EXPECT_EQ(TarvikWeb::check("//other.org/x", std::string_view("https://example.com/")), "https://other.org/x");

    // Without a base, text that has no scheme is a bad URL. Errors quote the address exactly as
    // given, capitals included, but a blocked scheme is reported in lower case, so "FILE" becomes
    // "file".
    const std::pair<std::string, TarvikWebError> refused[] = {
        {"example.com/page", TarvikWebError::badURL("example.com/page")},
        {"http://exa mple.com/", TarvikWebError::badURL("http://exa mple.com/")},
        {"", TarvikWebError::badURL("")},
        {"ftp://example.com/file", TarvikWebError::blockedScheme("ftp")},
        {"FILE:///etc/passwd", TarvikWebError::blockedScheme("file")},
        {"javascript:alert(1)", TarvikWebError::blockedScheme("javascript")},
        {"http://192.168.1.10/admin", TarvikWebError::privateAddress("http://192.168.1.10/admin")},
        {"http://LOCALHOST:8080/", TarvikWebError::privateAddress("http://LOCALHOST:8080/")},
    };
    for (const auto& [address, expected] : refused) {
        SCOPED_TRACE(address);
        EXPECT_EQ(webErrorOf([&address = address] { TarvikWeb::check(address); }), expected);
    }
    // A full address ignores the base, so a public base does not excuse a private target.
    EXPECT_EQ(webErrorOf([&] { TarvikWeb::check("http://10.0.0.1/", std::string_view("https://example.com/")); }),
              TarvikWebError::privateAddress("http://10.0.0.1/"));
}

TEST(WebAddressTest, PublicHostTestFollowsTheNamedRanges)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://192.168.0.1/", false},
        {"http://10.1.2.3/", false},
        {"http://127.9.9.9/", false},
        {"http://169.254.169.254/", false},
        {"http://172.16.0.1/", false},
        {"http://172.31.255.255/", false},
        {"http://172.32.0.1/", true},
        {"http://100.64.0.1/", true},
        {"http://0.1.2.3/", true},
        {"http://0.0.0.0/", false},
        {"http://localhost/", false},
        {"http://metadata.google.internal/", false},
        {"http://instance-data/", false},
        {"http://app.localhost/", false},
        {"http://printer.local/", false},
        {"http://db.internal/", false},
        {"http://example.com/", true},
        {"http://localhost.example.com/", true},
        {"http://[::1]/", false},
        {"http://[fc00::1]/", false},
        {"http://[fd12::1]/", false},
        {"http://[fe80::1]/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://[2001:db8::1]/", true},
        // The address parser reads numeric shorthands as the dotted address they stand for.
        {"http://2130706433/", false},
        {"http://134744072/", true},
        {"http://0x7f.1/", false},
        {"not an address", false},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(TarvikWeb::isPublic(address), expected) << address;
}

TEST(WebAddressTest, ConnectedAddressTestCoversEveryLocalRange)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", false},
        {"10.0.0.5", false},
        {"172.20.1.1", false},
        {"192.168.4.4", false},
        {"169.254.169.254", false},
        {"0.0.0.0", false},
        {"0.1.2.3", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fe80::1%2", false},
        {"fd00::7", false},
        {"fc00::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.1.1.1", false},
        {"::127.0.0.1", false},
        {"[::127.0.0.1]", false},
        {"::10.0.0.1", false},
        {"::93.184.216.34", true},
        {"[::1]", false},
        {"garbage", false},
        {"93.184.216.34", true},
        {"172.32.0.1", true},
        {"2606:2800:220:1::1", true},
        {"::ffff:93.184.216.34", true},
    };
    for (const auto& [ip, expected] : cases)
        EXPECT_EQ(TarvikWeb::isPublicIP(ip), expected) << ip;
}

TEST(WebReadableTest, MarkupBecomesPlainText)
{
    // A closing </p> becomes a newline and other tags a space, so "One</p><p>Two" gives "One\n
    // Two" once spaces are collapsed and the ends trimmed. A title or script on one line goes with
    // its content; a script spanning lines loses only its tags. Entities are decoded after tags
    // are removed, so "&lt;b&gt;" survives as "<b>", and &amp; is decoded first, so "&amp;lt;"
    // ends as "<". Unlisted entities such as &copy; stay. Four newlines shrink to two, but spaces
    // between newlines break up a run.
    const std::pair<std::string, std::string> cases[] = {
        {"<html><head><title>T</title></head><body><p>One</p><p>Two</p></body></html>", "One\n Two"},
        {"<script>var a = 1;</script>Text<style>p{}</style>", "Text"},
        {"<script>\nvar multi;\n</script>After", "var multi;\n After"},
        {"a<br>b<BR/>c", "a\nb\nc"},
        {"&amp;lt; &lt;b&gt; &quot;q&quot; &#39;s&#39; &mdash; &ndash; &copy;", "< <b> \"q\" 's' \u2014 \u2013 &copy;"},
        {"a\t \tb", "a b"},
        {"a\n\n\n\nb\n \n \nc", "a\n\nb\n \n \nc"},
        {"x<!-- note -->y<!DOCTYPE html>z", "x y z"},
    };
    for (const auto& [markup, expected] : cases)
        EXPECT_EQ(TarvikWeb::readable(markup), expected) << markup;
}

// Inputs that made the reduction quadratic (or stopped it at a time limit with markup left):
// each must come back reduced, with no tag left in it.
TEST(WebReadableTest, LargeHostileMarkupIsReducedInFull)
{
    auto repeated = [](std::string_view piece, std::size_t times) {
        std::string text;
        text.reserve(piece.size() * times);
        for (std::size_t i = 0; i < times; ++i)
            text += piece;
        return text;
    };
    constexpr std::size_t times = 200'000;
    // Unclosed script tags are dropped as plain tags, while a single closing tag at the end takes
    // everything from the first opening one. The repeated "<br" forms one long tag up to the only
    // ">". A "<" that is never closed is ordinary text and stays. The newlines from "</p>" are all
    // trimmed away, and in the last case the spaces between neighbouring letters collapse to one.
    const std::pair<std::string, std::string> cases[] = {
        {repeated("<script>", times), ""},
        {repeated("<script>x", times) + "</script>", ""},
        {repeated("<br", times) + ">after", "after"},
        {repeated("<", times), repeated("<", times)},
        {repeated("</p>", times), ""},
        {repeated("&amp;", times), repeated("&", times)},
        {repeated("<b>a</b>", times), repeated("a ", times - 1) + "a"},
    };
    for (const auto& [markup, expected] : cases) {
        // The inputs reach 1.8 million characters, so only the first 20 go into a failure message.
        SCOPED_TRACE(markup.substr(0, 20));
        EXPECT_EQ(TarvikWeb::readable(markup), expected);
    }
}

} // namespace

namespace {

using tarvik::testing::LoopbackServer;

// Lets each address through both predicates; without this the loopback server could not be
// reached.
TarvikWeb::AddressPolicy allowEverything()
{
    return {[](std::string_view) { return true; }, [](std::string_view) { return true; }};
}

class WebFetchTest : public ::testing::Test {
protected:
    TarvikWeb fetcher(TarvikWeb::Limits limits = TarvikWeb::Limits::standard())
    {
        return TarvikWeb(limits, nullptr, allowEverything());
    }

    // GoogleTest builds a new fixture for each test, so prepared replies and recorded requests do
    // not carry over.
    LoopbackServer server;
};

TEST_F(WebFetchTest, FetchesAPageAsReadableText)
{
    // The first title spans two lines, so it is not the title.
    server.reply("/page", {.body = "<title>A\nB</title><html><head><title> The <b>Title</b> </title></head>"
                                   "<body><h1>Hello</h1><p>World &amp; more</p></body></html>",
                           .contentType = "text/html"});
    const auto before = tarvik::SystemClock::shared().now();
    const TarvikPage page = fetcher().fetch(server.url("/page"));
    EXPECT_EQ(page.url, server.url("/page"));
    EXPECT_EQ(page.finalURL, server.url("/page"));
    EXPECT_EQ(page.title, "The Title");
    // The two-line title stays in the text as "A\nB" because only a title on one line is removed
    // with its content. The second title is absent here and supplies page.title instead, with its
    // inner tags dropped and its ends trimmed.
    EXPECT_EQ(page.text, "A\nB Hello\n World & more");
    EXPECT_FALSE(page.truncated);
    EXPECT_GE(page.fetched, before);

    const auto requests = server.requests();
    // Stops the test before requests[0] is read from an empty list.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tarvik/1.0");
    EXPECT_EQ(requests[0].header("Accept"), "text/html,text/plain,application/json");
    EXPECT_EQ(requests[0].header("Cookie"), "");
}

TEST_F(WebFetchTest, FollowsFiveRedirectsItself)
{
    // Relative targets, each resolved against the address that received the redirect.
    for (int hop = 0; hop < 6; ++hop)
        server.reply("/dir/hop" + std::to_string(hop),
                     {.status = 302, .headers = {{"Location", "hop" + std::to_string(hop + 1)}}});
    server.reply("/dir/hop6", {.body = "arrived"});

    // From hop1 to hop6 there are exactly five redirects, the most that are followed. Starting at
    // hop0 makes six, so the fetch below fails although a page waits at the end.
    const TarvikPage page = fetcher().fetch(server.url("/dir/hop1"));
    EXPECT_EQ(page.text, "arrived");
    EXPECT_EQ(page.finalURL, server.url("/dir/hop6"));
    EXPECT_EQ(webErrorOf([&] { fetcher().fetch(server.url("/dir/hop0")); }),
              TarvikWebError::unreachable("too many redirects"));
}

TEST_F(WebFetchTest, RedirectsToPrivateTargetsAreRefusedBeforeTheyAreSent)
{
    server.reply("/away", {.status = 301, .headers = {{"Location", "http://10.0.0.1/admin"}}});
    server.reply("/ftp", {.status = 301, .headers = {{"Location", "ftp://example.com/"}}});
    // Only this server's own address is let through by name.
    TarvikWeb::AddressPolicy policy{
        [&](std::string_view address) { return address.starts_with(server.url("/")) || TarvikWeb::isPublic(address); },
        [](std::string_view) { return true; }};
    TarvikWeb web(TarvikWeb::Limits::standard(), nullptr, policy);
    // The first address passes by its prefix, then the redirect target goes through the same
    // predicate and is refused. The error names the target, not the address first asked for.
    EXPECT_EQ(webErrorOf([&] { web.fetch(server.url("/away")); }),
              TarvikWebError::privateAddress("http://10.0.0.1/admin"));
    // The scheme rule applies to redirect targets as well.
    EXPECT_EQ(webErrorOf([&] { web.fetch(server.url("/ftp")); }), TarvikWebError::blockedScheme("ftp"));
}

TEST_F(WebFetchTest, DefaultPolicyRefusesLoopbackByNameAndByConnection)
{
    // With a reply ready, a request that slipped through would succeed, so an error here can only
    // come from the policy.
    server.reply("/", {.body = "private"});
    EXPECT_EQ(webErrorOf([&] { TarvikWeb().fetch(server.url("/")); }), TarvikWebError::privateAddress(server.url("/")));

    // A name that passes the text test but leads to loopback is caught where the connection is made.
    TarvikWeb::AddressPolicy textOnly{[](std::string_view) { return true; }, &TarvikWeb::isPublicIP};
    TarvikWeb web(TarvikWeb::Limits::standard(), nullptr, textOnly);
    EXPECT_EQ(webErrorOf([&] { web.fetch(server.url("/")); }), TarvikWebError::privateAddress(server.url("/")));
    // Covers both fetches above: even the one refused at connection time sent no request.
    EXPECT_TRUE(server.requests().empty());

    // An IPv4-compatible IPv6 literal passes the text test; the connection to it is refused
    // before anything is sent.
    EXPECT_EQ(webErrorOf([&] { TarvikWeb().fetch("http://[::127.0.0.1]/"); }),
              TarvikWebError::privateAddress("http://[::127.0.0.1]/"));
}

TEST_F(WebFetchTest, StatusSizeAndCharacterLimits)
{
    server.reply("/missing", {.status = 404, .body = "no"});
    // A redirect status without a Location header cannot be followed and is reported as a plain
    // status error.
    server.reply("/moved", {.status = 302});
    server.reply("/empty", {.status = 204});
    server.reply("/ten", {.body = "0123456789"});
    // A lone 0xE9 is not valid UTF-8, so the body is read as Latin-1 and comes back as the
    // two-byte form of é, C3 A9.
    server.reply("/latin1", {.body = "caf\xe9"});
    // An "e" followed by the combining accent U+0301: five bytes and four code points, but three
    // characters as a reader sees them.
    server.reply("/accent", {.body = "abe\xcc\x81"});

    EXPECT_EQ(webErrorOf([&] { fetcher().fetch(server.url("/missing")); }), TarvikWebError::status(404));
    EXPECT_EQ(webErrorOf([&] { fetcher().fetch(server.url("/moved")); }), TarvikWebError::status(302));
    EXPECT_EQ(fetcher().fetch(server.url("/empty")).text, "");
    EXPECT_EQ(fetcher().fetch(server.url("/latin1")).text, "caf\xc3\xa9");

    // The byte limit is inclusive: ten bytes fit a limit of 10 and fail at 9. The error carries
    // 10, the size of the body, whatever the limit was, and a negative limit refuses the body too.
    EXPECT_EQ(fetcher({.bytes = 10}).fetch(server.url("/ten")).text, "0123456789");
    EXPECT_EQ(webErrorOf([&] { fetcher({.bytes = 9}).fetch(server.url("/ten")); }), TarvikWebError::tooLarge(10));
    EXPECT_EQ(webErrorOf([&] { fetcher({.bytes = -5}).fetch(server.url("/ten")); }), TarvikWebError::tooLarge(10));

    // The limit counts visible characters, so 3 keeps the accent with its letter and nothing is
    // marked as cut. A limit of 2 drops the letter and accent together.
    const TarvikPage whole = fetcher({.characters = 3}).fetch(server.url("/accent"));
    EXPECT_EQ(whole.text, "abe\xcc\x81");
    EXPECT_FALSE(whole.truncated);
    const TarvikPage cut = fetcher({.characters = 2}).fetch(server.url("/accent"));
    EXPECT_EQ(cut.text, "ab");
    EXPECT_TRUE(cut.truncated);
    // A negative character limit yields empty text, not an error.
    EXPECT_EQ(fetcher({.characters = -1}).fetch(server.url("/ten")).text, "");
}

TEST_F(WebFetchTest, TransferFailuresAreUnreachable)
{
    std::string closed;
    {
        // This server is destroyed at the end of the block, which leaves an address where nothing
        // should be listening.
        LoopbackServer gone;
        closed = gone.url("/");
    }
    auto error = webErrorOf([&] { fetcher().fetch(closed); });
    ASSERT_TRUE(error);
    // Only the kind and the presence of a message are checked, so the wording of the transfer
    // error is free to change.
    EXPECT_EQ(error->kind, TarvikWebError::Kind::unreachable);
    EXPECT_FALSE(error->text.empty());
}

} // namespace
