/*
 * Covers the life of a session: renewing tokens, storing them, and ending it by refusal or account
 * deletion. The tokens live in the Keychain under supabase.access and supabase.refresh, and the
 * static methods of TarvikSupabaseSession read and replace them there. The hosted backend shows
 * real token rotation, while loopback stands supply the failures. The main rule is that a session
 * ends when the server refuses it, not when the server is busy or can't be reached.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/ChatSyncError.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"

#include <future>

namespace tarvik::testing {

class SupabaseSessionTest : public HostedClientFixture {};

TEST_F(SupabaseSessionTest, RenewalRotatesTheRefreshTokenAndOverlappingCallsShareOneRequest)
{
    // Keeps the first refresh token, to show below that renewal replaced it as well as the access
    // token.
    const SignedIn first = storeSession("ada@example.org");
    const std::string renewed = TarvikSupabaseSession::refresh(*session);
    EXPECT_EQ(TarvikSupabaseSession::accessToken(), renewed);
    const auto rotated = TarvikKeychain::get("supabase.refresh");
    ASSERT_TRUE(rotated);
    EXPECT_NE(*rotated, first.refresh);

    // Without sharing, the second renewal would present a refresh token the first already used.
    std::vector<std::future<std::string>> renewals;
    // Each call starts on its own thread, so the four can overlap; all of them must return the one
    // access token that ends up stored.
    for (int index = 0; index < 4; ++index)
        renewals.push_back(std::async(std::launch::async, [&] { return TarvikSupabaseSession::refresh(*session); }));
    for (auto& renewal : renewals)
        EXPECT_EQ(renewal.get(), TarvikSupabaseSession::accessToken());
    EXPECT_TRUE(TarvikSupabaseSession::isSignedIn());
    EXPECT_NO_THROW(TarvikSupabaseSession::refresh(*session)) << "the stored refresh token is still the live one";
}

TEST_F(SupabaseSessionTest, OnlyARefusalEndsTheSession)
{
    const struct {
        int status;
        // 400 and 401 mean the refresh token was refused, so both tokens are removed. 403, 429 and
        // the 5xx answers leave them in place for a later try.
        bool endsSession;
    } cases[] = {{400, true}, {401, true}, {403, false}, {429, false}, {500, false}, {503, false}};
    for (const auto& example : cases) {
        LoopbackServer stand;
        stand.reply("/auth/v1/token", {.status = example.status, .body = R"({"msg":"no"})"});
        ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
        // Stored anew each round, because a round that ends the session removes both tokens.
        TarvikSupabaseSession::store("access", "refresh");
        const auto failure = errorOf<TarvikChatSyncError>([&] { TarvikSupabaseSession::refresh(*session); });
        ASSERT_TRUE(failure) << example.status;
        EXPECT_EQ(failure->kind() == TarvikChatSyncError::Kind::signedOut, example.endsSession) << example.status;
        EXPECT_EQ(TarvikSupabaseSession::isSignedIn(), !example.endsSession) << example.status;
        EXPECT_EQ(TarvikKeychain::get("supabase.refresh").has_value(), !example.endsSession) << example.status;
        // One request means a failed renewal isn't repeated on its own.
        ASSERT_EQ(stand.requests().size(), 1u);
        EXPECT_EQ(stand.requests()[0].target, "/auth/v1/token?grant_type=refresh_token");
        // The renewal goes out without the old access token.
        EXPECT_EQ(stand.requests()[0].header("authorization"), "");
    }

    TarvikSupabaseSession::store("access", "refresh");
    // Nothing is expected to listen on port 1, so the connection fails and the transport error
    // comes through unchanged, not as a TarvikChatSyncError.
    ScopedEnvironment nowhere("TARVIK_BACKEND_URL", "http://127.0.0.1:1");
    EXPECT_THROW(TarvikSupabaseSession::refresh(*session), http::Error);
    EXPECT_EQ(TarvikKeychain::get("supabase.refresh"), "refresh") << "no answer changes nothing";
}

TEST_F(SupabaseSessionTest, StoringAndRenewingWithoutARefreshToken)
{
    TarvikSupabaseSession::store("access", "refresh");
    // An empty refresh token doesn't overwrite the stored one; just the access token changes.
    TarvikSupabaseSession::store("newer", "");
    EXPECT_EQ(TarvikKeychain::get("supabase.refresh"), "refresh");
    // Set directly in the Keychain, since store would keep the old value. An empty token counts as
    // missing, so refresh reports signed out, yet the access token stays.
    TarvikKeychain::set(std::string(), "supabase.refresh");
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { TarvikSupabaseSession::refresh(*session); })->kind(),
              TarvikChatSyncError::Kind::signedOut);
    EXPECT_EQ(TarvikSupabaseSession::accessToken(), "newer");
    TarvikKeychain::set(std::string(), "supabase.access");
    EXPECT_FALSE(TarvikSupabaseSession::isSignedIn());
}

TEST_F(SupabaseSessionTest, DeletingTheAccountEndsTheSession)
{
    const SignedIn signedIn = storeSession("ada@example.org");
    EXPECT_TRUE(TarvikSupabaseSession::deleteAccount(*session));
    EXPECT_FALSE(TarvikSupabaseSession::isSignedIn());
    // The old access token is refused by the backend too, so the account is gone there and not
    // just the local session.
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, signedIn.access).status, 401);

    LoopbackServer stand;
    stand.reply("/functions/v1/account", {.status = 500, .body = R"({"error":"Busy."})"});
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    TarvikSupabaseSession::store("access", "refresh");
    // The server's error text reaches the caller, and the failed deletion leaves the user signed
    // in so it can be tried again.
    EXPECT_EQ(errorOf<TarvikChatSyncError>([&] { TarvikSupabaseSession::deleteAccount(*session); })->text(), "Busy.");
    EXPECT_TRUE(TarvikSupabaseSession::isSignedIn());
}

} // namespace tarvik::testing
