#include "TarvikEngine/Web.hpp"

#include <gtest/gtest.h>

namespace {

template <typename Operation>
TarvikWebError errorOf(Operation&& operation)
{
    try {
        operation();
    } catch (const TarvikWebError& error) {
        return error;
    }
    ADD_FAILURE() << "no TarvikWebError";
    return TarvikWebError::unreachable("<none>");
}

TEST(WebAddressTest, CheckAcceptsOnlyPublicHttpAddresses)
{
    EXPECT_EQ(TarvikWeb::check("HTTPS://example.com/a/../b?q=1"), "https://example.com/b?q=1");
    EXPECT_EQ(TarvikWeb::check("../c?x", std::string_view("http://example.com/a/b/")), "http://example.com/a/c?x");
    EXPECT_EQ(TarvikWeb::check("//other.org/x", std::string_view("https://example.com/")), "https://other.org/x");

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
        EXPECT_EQ(errorOf([&] { TarvikWeb::check(address); }), expected);
    }
    EXPECT_EQ(errorOf([&] { TarvikWeb::check("http://10.0.0.1/", std::string_view("https://example.com/")); }),
              TarvikWebError::privateAddress("http://10.0.0.1/"));
}

TEST(WebAddressTest, PublicHostTestFollowsTheNamedRanges)
{
    const std::pair<const char*, bool> cases[] = {
        {"http://192.168.0.1/", false}, {"http://10.1.2.3/", false}, {"http://127.9.9.9/", false},
        {"http://169.254.169.254/", false}, {"http://172.16.0.1/", false}, {"http://172.31.255.255/", false},
        {"http://172.32.0.1/", true}, {"http://100.64.0.1/", true}, {"http://0.1.2.3/", true},
        {"http://0.0.0.0/", false}, {"http://localhost/", false}, {"http://metadata.google.internal/", false},
        {"http://instance-data/", false}, {"http://app.localhost/", false}, {"http://printer.local/", false},
        {"http://db.internal/", false}, {"http://example.com/", true}, {"http://localhost.example.com/", true},
        {"http://[::1]/", false}, {"http://[fc00::1]/", false}, {"http://[fd12::1]/", false},
        {"http://[fe80::1]/", true}, {"http://[::ffff:127.0.0.1]/", true}, {"http://[2001:db8::1]/", true},
        // The address parser reads numeric shorthands as the dotted address they stand for.
        {"http://2130706433/", false}, {"http://134744072/", true}, {"http://0x7f.1/", false},
        {"not an address", false},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(TarvikWeb::isPublic(address), expected) << address;
}

TEST(WebAddressTest, ConnectedAddressTestCoversEveryLocalRange)
{
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", false}, {"10.0.0.5", false}, {"172.20.1.1", false}, {"192.168.4.4", false},
        {"169.254.169.254", false}, {"0.0.0.0", false}, {"0.1.2.3", false}, {"::1", false}, {"::", false},
        {"fe80::1", false}, {"fe80::1%2", false}, {"fd00::7", false}, {"fc00::1", false},
        {"::ffff:127.0.0.1", false}, {"::ffff:10.1.1.1", false}, {"[::1]", false}, {"garbage", false},
        {"93.184.216.34", true}, {"172.32.0.1", true}, {"2606:2800:220:1::1", true}, {"::ffff:93.184.216.34", true},
    };
    for (const auto& [ip, expected] : cases)
        EXPECT_EQ(TarvikWeb::isPublicIP(ip), expected) << ip;
}

TEST(WebReadableTest, MarkupBecomesPlainText)
{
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

} // namespace
