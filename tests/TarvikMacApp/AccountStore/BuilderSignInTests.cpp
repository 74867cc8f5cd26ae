/*
 * Checks which session carries a build when a TarvikBuilderSignIn lends the desktop sign-in to the
 * builder. A build goes from the agent to the backend and on to a loopback provider, whose request
 * count shows whether a call got through. The loan lasts as long as the lending object lives, so
 * two of the tests put it in a block and look again after the block.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikMacApp/AccountStore/BuilderSignIn.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Builder/Agent.hpp"
#include "TarvikServices/Builder/Proxy.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

#include <gtest/gtest.h>

namespace builder_sign_in {

using tarvik::testing::LoopbackServer;
using tarvik::testing::ScopedEnvironment;

// The builder's error a call ended in, if it ended in one.
template <class Call>
std::optional<TarvikAgentError> agentErrorOf(const Call& call)
{
    // Other exceptions pass through and fail the test, and a call that returns normally gives
    // nullopt, which equals none of the expected errors.
    try {
        call();
    } catch (const TarvikAgentError& error) {
        return error;
    }
    return std::nullopt;
}

tarvik::json::Value oneTurn()
{
    return tarvik::json::Value::array({{{"role", "user"}, {"content", "a habit tracker"}}});
}

// The backend forwards the builder's Anthropic calls to a loopback stand-in, which answers "Hi".
class BuilderSignIn : public tarvik::testing::HostedClientFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that the set-up there already finds the hook.
        configureBackend = [this](tarvik::backend::BackendOptions& options) { forwardModelsTo(provider, options); };
        HostedClientFixture::SetUp();
        const tarvik::json::Value hi{{"type", "content_block_delta"},
                                     {"delta", {{"type", "text_delta"}, {"text", "Hi"}}}};
        // One server-sent event; the blank line at the end closes it.
        provider.reply("/v1/messages",
                       {.body = "data: " + tarvik::json::dump(hi) + "\n\n", .contentType = "text/event-stream"});
    }

    // The desktop sign-in as it keeps itself between runs, with the access token it was given.
    std::string keepDesktopSession(const std::string& email)
    {
        // The access token is returned but not stored, so a later restore() has just the address
        // and the refresh token to work from.
        const auto signedIn = signIn(email);
        TarvikKeychain::set(email, TarvikOrbAuth::emailAccount);
        TarvikKeychain::set(signedIn.refresh, TarvikOrbAuth::refreshAccount);
        return signedIn.access;
    }

    std::string build() const
    {
        return TarvikAppBuilderAgent(std::string(), session)
            .complete(oneTurn(), TarvikMode::build, std::nullopt, "SYS", {}, {});
    }

    LoopbackServer provider;
    // The provider's own address, which a signed-in person's build never reaches.
    ScopedEnvironment anthropicDirect{"TARVIK_ANTHROPIC_API", "https://192.0.2.1"};
    tarvik::MainQueue queue;
};

TEST_F(BuilderSignIn, TheDesktopSessionCarriesTheBuildAndIsRenewedOnceItHasExpired)
{
    const std::string first = keepDesktopSession("ada@example.org");
    TarvikOrbAuth auth(queue, session, clock);
    auth.restore();
    {
        const TarvikBuilderSignIn lent(auth);
        EXPECT_TRUE(TarvikAppBuilderAgent::isConnected()) << "no provider key, and no token under the phone's account";
        EXPECT_EQ(build(), "Hi");

        // An hour and a second later the first token is refused, yet the build still works, so the
        // lent session must have been renewed. The direct call goes to the backend alone, which
        // leaves the provider with two requests, one per build.
        clock.advance(3601);
        EXPECT_EQ(call("GET", "/auth/v1/user", {}, first).status, 401) << "the backend refuses an expired token";
        EXPECT_EQ(build(), "Hi");
        EXPECT_EQ(provider.requests().size(), 2u);
    }
    EXPECT_FALSE(TarvikAppBuilderAgent::isConnected())
        << "the lender's end takes the desktop session away from the builder";
}

TEST_F(BuilderSignIn, ThePhoneStyleTokenStandsWhereTheDesktopHasNoSession)
{
    storeSession("ada@example.org");
    TarvikOrbAuth auth(queue, session, clock);
    auth.restore();
    // Makes sure the desktop has no session to lend, so the build below must have used the one
    // stored above.
    ASSERT_EQ(auth.stage().kind, TarvikOrbAuth::Stage::Kind::signedOut);
    const TarvikBuilderSignIn lent(auth);
    EXPECT_EQ(build(), "Hi");
}

TEST_F(BuilderSignIn, ASignedOutPersonWithoutKeysIsToldBeforeAnyCall)
{
    // An earlier lender is put in place to show both that its token is not used while the new one
    // stands and that it comes back afterwards.
    TarvikProxy::useAccessToken([] { return std::optional<std::string>("an earlier lender's"); });
    TarvikOrbAuth auth(queue, session, clock);
    auth.restore();
    {
        const TarvikBuilderSignIn lent(auth);
        EXPECT_FALSE(TarvikAppBuilderAgent::isConnected());
        EXPECT_EQ(agentErrorOf([&] { TarvikAppBuilderAgent{session}; }), TarvikAgentError::noKey());
        EXPECT_EQ(agentErrorOf([&] { build(); }), TarvikAgentError::missingProviderKey("Anthropic"));
        EXPECT_TRUE(provider.requests().empty());
    }
    EXPECT_EQ(TarvikProxy::accessToken(), "an earlier lender's") << "the lender it stood in for is back";
    // The lender is shared by the whole process, so it is cleared for the tests that follow.
    TarvikProxy::useAccessToken({});
}

} // namespace builder_sign_in
