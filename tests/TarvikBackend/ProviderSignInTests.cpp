/*
 * Plays both the browser and the application in a sign-in through a loopback OAuth provider. A
 * flow starts at the backend's authorize address, goes to the provider, returns to the backend's
 * callback and ends in a link whose fragment holds the result. The tests look at what each hop
 * carries, at how long a pending sign-in lives, at links that try to smuggle in headers, and at
 * who may renew a token.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "BackendSupport/LoopbackOAuthProvider.hpp"

#include "RawConnection.hpp"
#include "TarvikBackend/ProviderSignIn.hpp"
#include "TarvikPlatform/Json.hpp"

#include <map>

namespace tarvik::testing {
namespace {

class ProviderSignInTest : public BackendFixture {
protected:
    void SetUp() override
    {
        // The options have to name the loopback provider before the backend starts, so it is
        // configured inside the start callback.
        start([this](backend::BackendOptions& options) { provider.configure(options.accounts.google); });
    }

    // The address the browser is sent to next.
    std::string browserGoes(const std::string& path)
    {
        const auto answer = call("GET", path);
        EXPECT_TRUE(answer.status == 302 || answer.status == 303) << answer.status << " " << answer.body;
        // A missing header becomes an empty string, which then fails the caller's own check of the
        // link.
        return answer.header("location").value_or("");
    }

    std::string startGoogle()
    {
        // The state given here is the application's own. It should come back in the final link and
        // not show up at the provider.
        return browserGoes("/auth/v1/authorize?provider=google&redirect_to=viruviredaro%3A%2F%2Fauth-callback"
                           "&scopes=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file&access_type=offline"
                           "&prompt=consent&state=app-state");
    }

    // The parameters of the link back to the application.
    static std::map<std::string, std::string> handedBack(const std::string& link)
    {
        EXPECT_TRUE(link.starts_with("viruviredaro://auth-callback#")) << link;
        std::map<std::string, std::string> items;
        // The results sit after the '#', in form encoding. If a key came twice, the later value
        // would win.
        for (const auto& [key, value] : backend::formItems(link.substr(link.find('#') + 1)))
            items[key] = value;
        return items;
    }

    // A whole sign-in: the provider's tokens as the application receives them.
    std::map<std::string, std::string> connectGoogle()
    {
        const std::string back = provider.approve(startGoogle());
        // The provider answers with a full callback address, while the request helper takes a
        // path, so the server's own address is cut off the front.
        return handedBack(browserGoes(back.substr(server->url().size())));
    }

    // The bearer names the person asking, and an empty one stands for nobody signed in.
    http::Response renew(const std::string& refresh, const std::string& bearer)
    {
        return post("/functions/v1/google", {{"refresh_token", refresh}}, bearer);
    }

    LoopbackOAuthProvider provider;
};

TEST_F(ProviderSignInTest, SendsTheBrowserToTheProviderWithPKCEAndOnlyItsOwnOptions)
{
    const std::string location = startGoogle() + "&extra=1";
    EXPECT_TRUE(location.starts_with(provider.server.url("/authorize?"))) << location;
    const auto item = [&](const char* name) { return LoopbackOAuthProvider::queryItem(location, name); };
    EXPECT_EQ(item("client_id"), LoopbackOAuthProvider::clientID);
    EXPECT_EQ(item("redirect_uri"), server->url() + "/auth/v1/callback");
    EXPECT_EQ(item("response_type"), "code");
    EXPECT_EQ(item("scope"), "https://www.googleapis.com/auth/drive.file");
    EXPECT_EQ(item("code_challenge_method"), "S256");
    // A SHA-256 digest has 32 bytes, or 256 bits. At six bits a character, base64url without
    // padding needs 43 characters.
    EXPECT_EQ(item("code_challenge").size(), 43u);
    EXPECT_EQ(item("access_type"), "offline");
    EXPECT_EQ(item("prompt"), "consent");
    EXPECT_NE(item("state"), "app-state") << "the provider never sees the application's state";
    // This address passes through the browser, where the client secret would be readable.
    EXPECT_EQ(location.find("client_secret"), std::string::npos);
}

TEST_F(ProviderSignInTest, HandsTheProviderTokensBackToTheApplicationOnce)
{
    const std::string back = provider.approve(startGoogle());
    const auto tokens = handedBack(browserGoes(back.substr(server->url().size())));
    EXPECT_EQ(tokens.at("provider_token"), "access-2");
    EXPECT_EQ(tokens.at("provider_refresh_token"), "refresh-2");
    EXPECT_EQ(tokens.at("state"), "app-state");
    EXPECT_FALSE(tokens.contains("access_token")) << "connecting an account signs nobody in";

    // The same answer again finds no sign-in waiting for it.
    EXPECT_EQ(call("GET", back.substr(server->url().size())).status, 400);
}

TEST_F(ProviderSignInTest, RefusalsGoBackToTheApplicationAsReadableErrors)
{
    // Approving is only a way to learn the state of a real pending sign-in. The callback it
    // returns is never called, so the flow is still waiting when the refusal below arrives with
    // that state.
    const auto refused = provider.approve(startGoogle());
    const auto denied = handedBack(browserGoes("/auth/v1/callback?error=access_denied&state=" +
                                               LoopbackOAuthProvider::queryItem(refused, "state")));
    EXPECT_EQ(denied.at("error_description"), "Google said: access_denied");
    EXPECT_EQ(denied.at("state"), "app-state");

    // The request asks to return to a foreign site, yet the helper insists on the application's
    // own link, so this also shows that the foreign address is not followed.
    const auto unconfigured = handedBack(
        browserGoes("/auth/v1/authorize?provider=azure&scopes=openid&redirect_to=https%3A%2F%2Fevil.example&state=s"));
    EXPECT_EQ(unconfigured.at("error_description"), "Signing in with Microsoft is not set up on this server.");
}

TEST_F(ProviderSignInTest, OneClientFillingThePendingSignInsOnlyPushesOutItsOwnOldest)
{
    const std::string path = "/auth/v1/authorize?provider=google&redirect_to=viruviredaro%3A%2F%2Fauth-callback"
                             "&scopes=openid&state=";
    const std::string firstOfFlood = startGoogle();
    std::string lastOfFlood;
    // With the first one above, this starts 601 more sign-ins than one client may keep pending, so
    // the first has to be gone while the last is still there.
    for (std::size_t started = 0; started < backend::ProviderSignIn::maxPendingFlowsPerClient + 600; ++started)
        lastOfFlood = browserGoes(path + "flood");

    // Someone else, from another address, still gets through.
    RawConnection other(server->port(), "127.0.0.2");
    // Written by hand because the connection must come from a second loopback address. Closing it
    // after the answer is what lets the read below come to an end.
    other.send("GET " + path + "other HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const std::string head = other.readToEnd();
    ASSERT_NE(head.find(" 302 "), std::string::npos) << head;
    // The header name, colon and space take 10 characters; the value runs to the next CRLF.
    const auto location = head.substr(head.find("location: ") + 10);
    const std::string back = provider.approve(location.substr(0, location.find("\r\n")));
    // The callback goes out through the fixture's client, not through the second connection, so
    // the sign-in is found by its state.
    EXPECT_EQ(handedBack(browserGoes(back.substr(server->url().size()))).at("state"), "other");

    // The flooding address lost its oldest sign-ins, not its newest.
    EXPECT_EQ(
        call("GET", "/auth/v1/callback?code=x&state=" + LoopbackOAuthProvider::queryItem(firstOfFlood, "state")).status,
        400);
    EXPECT_EQ(handedBack(browserGoes(provider.approve(lastOfFlood).substr(server->url().size()))).at("state"), "flood");
}

TEST_F(ProviderSignInTest, ControlCharactersInALinkBackNeverBecomeHeaders)
{
    // Each call asks for a new code first and then posts it as the code page's form would, with
    // the link under test as the return address.
    const auto mail = [&](const std::string& redirect) {
        EXPECT_EQ(post("/auth/v1/otp", {{"email", "ada@example.org"}, {"create_user", true}}).status, 200);
        return client.send({.method = "POST",
                            .url = server->url() + "/auth/v1/authorize",
                            .headers = {{"content-type", "application/x-www-form-urlencoded"}},
                            .body = "step=code&email=ada%40example.org&state=s&redirect_to=" + redirect +
                                    "&code=" + codeFor("ada@example.org")});
    };
    const auto unconfigured = [&](const std::string& redirect) {
        return call("GET", "/auth/v1/authorize?provider=azure&scopes=openid&state=s&redirect_to=" + redirect);
    };
    // Here the link is held with the pending sign-in and is used only when the provider's answer
    // comes back.
    const auto google = [&](const std::string& redirect) {
        const std::string back = provider.approve(
            browserGoes("/auth/v1/authorize?provider=google&scopes=openid&state=s&redirect_to=" + redirect));
        return call("GET", back.substr(server->url().size()));
    };
    // Three separate ways to a redirect, each of which has to withstand the same links.
    const std::pair<const char*, std::function<http::Response(const std::string&)>> routes[] = {
        {"e-mail code page", mail}, {"unconfigured provider", unconfigured}, {"Google callback", google}};
    // The control characters stay percent-encoded here, so the NUL does not cut the C string
    // short; the server meets them after decoding. The cases are a CRLF pair, a lone LF, a NUL and
    // a tab.
    for (const char* link : {"viruviredaro%3A%2F%2Fx%0D%0ASet-Cookie%3A%20taken%3D1%0D%0A%0D%0A",
                             "viruviredaro%3A%2F%2Fx%0ASet-Cookie%3A%20taken%3D1", "viruviredaro%3A%2F%2Fx%00y",
                             "viruviredaro%3A%2F%2Fx%09y"}) {
        for (const auto& [route, send] : routes) {
            const auto answer = send(link);
            EXPECT_EQ(answer.status, 303) << route << " " << link;
            EXPECT_FALSE(answer.header("set-cookie")) << route << " " << link;
            EXPECT_TRUE(answer.header("location").value_or("").starts_with("viruviredaro://auth-callback#"))
                << route << " " << link << ": " << answer.header("location").value_or("");
        }
    }
}

// The order of calls matters: Ada's successful renewal ties the token to her, and only then does
// Bob's attempt show that it is refused to others.
TEST_F(ProviderSignInTest, RenewsOnlyForThePersonWhoFirstRenewsAToken)
{
    const auto tokens = connectGoogle();
    const auto ada = signIn("ada@example.org");
    const auto bob = signIn("bob@example.org");

    // Without a bearer the call is turned away and claims nothing, since Ada can still be the
    // first to renew.
    EXPECT_EQ(renew(tokens.at("provider_refresh_token"), "").status, 401);
    auto answer = renew(tokens.at("provider_refresh_token"), ada.access);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(json::parse(answer.body).at("access_token"), "access-3");
    EXPECT_EQ(renew(tokens.at("provider_refresh_token"), bob.access).status, 403);
    // A token the backend does not know gives 404, as distinct from the 403 for someone else's.
    EXPECT_EQ(renew("never-issued", ada.access).status, 404);

    // Once the provider has withdrawn the token, its owner is told so by a flag in the answer.
    provider.revoke(tokens.at("provider_refresh_token"));
    answer = renew(tokens.at("provider_refresh_token"), ada.access);
    EXPECT_EQ(json::parse(answer.body).at("revoked"), true);
    // The refresh token must not turn up in the log, neither from connecting nor from renewing.
    for (const auto& line : console())
        EXPECT_EQ(line.find(tokens.at("provider_refresh_token")), std::string::npos) << line;
}

} // namespace
} // namespace tarvik::testing
