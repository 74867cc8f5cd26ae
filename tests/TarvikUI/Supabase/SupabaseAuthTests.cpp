/*
 * Signs in against a test backend while the test plays the browser. A browser sign-in blocks its
 * caller until a callback link arrives, so it runs on a worker: the test waits for the address
 * handed to the opener, takes the state out of it, gives a link to deliver, and then reads the
 * result or the error from the future. Sign-in by emailed code needs no browser and is called
 * directly. The clock is moved by hand, and the trail file shows what was logged.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/ErrorOf.hpp"
#include "Support/LoopbackServer.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/Task.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"

#include <fstream>
#include <future>
#include <sstream>

namespace tarvik::testing {

class SupabaseAuthTest : public HostedClientFixture {
protected:
    // The backend can send a browser on to Google and Microsoft; the tests play the browser.
    SupabaseAuthTest()
    {
        // Assigned in the constructor because that runs before any SetUp. Both providers get the
        // same made-up client, as no test reaches the real ones.
        configureBackend = [](backend::BackendOptions& options) {
            for (auto* provider : {&options.accounts.google, &options.accounts.azure}) {
                provider->clientID = "client";
                provider->clientSecret = "secret";
            }
        };
    }

    // Runs a waiting operation on a worker, as the application does.
    template <class Operation>
    auto onWorker(Operation operation)
    {
        // The launch policy forces a thread of its own; a deferred call would not start until
        // get() and the opener would wait for nothing. An error thrown by the operation comes out
        // of get(). The future also waits for its thread when it is destroyed, so a test has to
        // end every sign-in it starts.
        return std::async(std::launch::async, std::move(operation));
    }

    // Reads the whole trail from disk at each call, so it shows what has been written up to then.
    // With no file it gives an empty string.
    std::string log() const
    {
        std::ifstream file(TarvikSupabaseAuth::trailPath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The queue holds the clock and the sign-in object holds the queue, so they are declared in
    // that order and destroyed in reverse.
    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    TarvikSupabaseAuth auth{queue, session};
};

TEST_F(SupabaseAuthTest, EmailCodeSignInRecordsItsOwnProviderAndKeepsBothTokens)
{
    // The code is asked for with capitals in the address, then looked up and verified in lower
    // case: both spellings have to mean the same mailbox.
    auth.sendEmailCode("Ada@Example.org");
    const TarvikAccount account = auth.verifyEmailCode(codeFor("ada@example.org"), "ada@example.org");
    EXPECT_EQ(account.provider, TarvikAuthProvider::email);
    EXPECT_EQ(account.email, "ada@example.org");
    EXPECT_FALSE(account.userID.empty());
    EXPECT_TRUE(TarvikSupabaseSession::isSignedIn());
    EXPECT_TRUE(TarvikKeychain::get("supabase.refresh").has_value()) << "the session can be renewed later";

    // No code was sent to this address, so the backend turns it down, and its refusal must arrive
    // as a message that can be shown.
    const auto refused = errorOf<TarvikSupabaseError>([&] { auth.verifyEmailCode("000000", "bob@example.org"); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), TarvikSupabaseError::Kind::message);
    EXPECT_FALSE(refused->text().empty()) << "the backend's own sentence";
}

TEST_F(SupabaseAuthTest, ASignInWhoseUserRecordFailsLeavesNoTokens)
{
    // Accepts the code and hands out both tokens, then fails when asked who the user is. A sign-in
    // counts only with its user record, so the tokens already received must not stay in the
    // keychain.
    LoopbackServer impostor;
    impostor.reply("/auth/v1/verify", {.body = R"({"access_token":"a","refresh_token":"r"})"});
    impostor.reply("/auth/v1/user", {.status = 500, .body = "{}"});
    ScopedEnvironment address("TARVIK_BACKEND_URL", impostor.url(""));
    const auto failure = errorOf<TarvikSupabaseError>([&] { auth.verifyEmailCode("123456", "ada@example.org"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), TarvikL10n::s("auth.supabase.noprofile"));
    EXPECT_FALSE(TarvikKeychain::get("supabase.access"));
    EXPECT_FALSE(TarvikKeychain::get("supabase.refresh"));
}

TEST_F(SupabaseAuthTest, GoogleSignInThroughTheBrowserPageSignsIn)
{
    auto signingIn = onWorker([&] { return auth.signInWithGoogle(); });
    // Waits until the worker has opened the first address. The index counts openings from zero
    // over the life of the opener.
    const auto opened = opener->waitForOpened(0);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->starts_with(server->url() + "/auth/v1/authorize?provider=google&redirect_to="));
    // Plays the browser's part up to the callback link. Delivering it wakes the worker, so get()
    // below can return.
    EXPECT_TRUE(auth.deliver(finishBrowserSignIn(*opened, "ada@example.org")));
    const TarvikAccount account = signingIn.get();
    EXPECT_EQ(account.email, "ada@example.org");
    EXPECT_TRUE(TarvikSupabaseSession::isSignedIn());
    // The trail names the items a callback carried, in alphabetical order, and not their values.
    EXPECT_NE(log().find("it carried: access_token, expires_in, refresh_token, state, token_type"), std::string::npos);
}

TEST_F(SupabaseAuthTest, OnlyTheCallbackOfTheWaitingSignInIsTaken)
{
    // No sign-in is waiting yet, so even a well-formed link is turned away.
    EXPECT_FALSE(auth.deliver("viruviredaro://auth-callback#provider_token=early"));
    auto connecting = onWorker([&] { return auth.connectGoogle({"mail.send", "calendar"}); });
    const auto opened = opener->waitForOpened(0);
    ASSERT_TRUE(opened);
    // The scopes are joined with a space, written as %20. Google hands out a refresh token for
    // offline access, and asking for consent again makes it do so for an account that agreed
    // earlier.
    EXPECT_NE(opened->find("&scopes=mail.send%20calendar&access_type=offline&prompt=consent&state="),
              std::string::npos);
    // "&state=" has seven characters, so adding 7 leaves the bare value. This works because the
    // state is the last item of the address.
    const std::string state = opened->substr(opened->find("&state=") + 7);

    // Each link breaks one condition: a wrong state, no state, the right state with another host,
    // the right state with another scheme. None may end the waiting sign-in, which is still there
    // to take the real link further down.
    for (const std::string& forged :
         std::vector<std::string>{"viruviredaro://auth-callback#provider_token=stolen&state=guess",
                                  "viruviredaro://auth-callback#provider_token=stolen",
                                  "viruviredaro://elsewhere#provider_token=stolen&state=" + state,
                                  "https://auth-callback#provider_token=stolen&state=" + state})
        EXPECT_FALSE(auth.deliver(forged)) << forged;
    EXPECT_EQ(log().find("stolen"), std::string::npos) << "refused links are logged without their values";

    EXPECT_TRUE(auth.deliver("viruviredaro://auth-callback#provider_token=granted&provider_refresh_token=again"
                             "&state=" +
                             state));
    const auto connected = connecting.get();
    EXPECT_EQ(connected.providerToken, "granted");
    EXPECT_EQ(connected.providerRefreshToken, "again");
    // The link had no access_token, so this stays empty and is not filled from the provider's
    // token.
    EXPECT_FALSE(connected.supabaseAccessToken);
    // A state is good for one callback. The same value is refused once its sign-in has finished.
    EXPECT_FALSE(auth.deliver("viruviredaro://auth-callback#provider_token=late&state=" + state));
}

TEST_F(SupabaseAuthTest, AWaitingSignInEndsByReplacementClosingOrTimeOut)
{
    auto first = onWorker([&] { return auth.connectAzure({}); });
    // Makes sure the first sign-in is really under way before the second starts; otherwise it
    // would be open which one replaces the other.
    ASSERT_TRUE(opener->waitForOpened(0));
    auto second = onWorker([&] { return auth.connectAzure({}); });
    ASSERT_TRUE(opener->waitForOpened(1));
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { first.get(); })->kind(), TarvikSupabaseError::Kind::cancelled);

    const std::string state = opener->waitForOpened(1)->substr(opener->waitForOpened(1)->find("&state=") + 7);
    // The link is taken because its state fits, but it carries no provider token. The sign-in
    // therefore ends with an explanation and not with a connection.
    EXPECT_TRUE(auth.deliver("viruviredaro://auth-callback#access_token=x&state=" + state));
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { second.get(); })->text(),
              "Microsoft signed you in but did not hand over access to the account. Try again and make sure you "
              "allow every box on the consent screen.");

    auto closed = onWorker([&] { return auth.returnTrip("http://127.0.0.1/trip"); });
    ASSERT_TRUE(opener->waitForOpened(2));
    auth.closeSignIn();
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { closed.get(); })->kind(), TarvikSupabaseError::Kind::cancelled);

    auto forgotten = onWorker([&] { return auth.returnTrip("http://127.0.0.1/trip"); });
    ASSERT_TRUE(opener->waitForOpened(3));
    // No real time passes: the clock is moved to the limit, and the timer fires when the queue is
    // next asked for the ones that are due.
    monotonic.advance(TarvikSupabaseAuth::handoffTimeout);
    queue.runDueTimers();
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { forgotten.get(); })->text(),
              "The sign-in did not come back. If you finished it in the browser, try once more.");
    EXPECT_FALSE(auth.deliver("viruviredaro://auth-callback#x=1")) << "a stale callback finds nothing waiting";
    EXPECT_NE(log().find("a callback arrived with nothing waiting for it"), std::string::npos);

    // If the browser cannot be opened there is nothing to wait for, so the call fails at once and
    // needs no worker.
    opener->opens = false;
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { auth.returnTrip("http://127.0.0.1/trip"); })->text(),
              "Could not open your browser to sign in.");
}

TEST_F(SupabaseAuthTest, ACallbackErrorIsShownWithSpacesForPluses)
{
    auto connecting = onWorker([&] { return auth.connectGoogle({}); });
    const auto opened = opener->waitForOpened(0);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->find("scopes="), std::string::npos) << "no scopes, no item";
    const std::string state = opened->substr(opened->find("&state=") + 7);
    // One space is written as a plus and the other as %2B. Percent escapes are decoded before
    // pluses become spaces, so "Access+was%2Bdenied" first reads "Access+was+denied" and then
    // "Access was denied".
    ASSERT_TRUE(
        auth.deliver("viruviredaro://auth-callback#error=denied&error_description=Access+was%2Bdenied&state=" + state));
    EXPECT_EQ(errorOf<TarvikSupabaseError>([&] { connecting.get(); })->text(), "Access was denied");
}

TEST(SupabaseAuthFragment, PiecesReadAsTheCallbackWritesThem)
{
    // Only what follows the # counts. Pieces are split at &, and each at its first equals sign
    // after any leading ones, so "a=b=c" gives a the value "b=c". A piece without a name or a
    // value is dropped, the last of two equal names wins, and an escape that is not hexadecimal
    // stays as written.
    const struct {
        const char* url;
        TarvikSupabaseAuth::Parameters expected;
    } cases[] = {
        {"viruviredaro://auth-callback?access_token=query", {}},
        {"x://y#a=1&&b=2", {{"a", "1"}, {"b", "2"}}},
        {"x://y#==a=1", {{"a", "1"}}},
        {"x://y#a=b=c", {{"a", "b=c"}}},
        {"x://y#a=&b&=c", {}},
        {"x://y#a=1&a=2", {{"a", "2"}}},
        {"x://y#a=%41%42&b=%zz", {{"a", "AB"}, {"b", "%zz"}}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikSupabaseAuth::fragment(example.url), example.expected) << example.url;
}

TEST_F(SupabaseAuthTest, AppleSignInIsNotEnabledHere)
{
    // The refusal comes straight from the call, with no browser opened, so it can run on the
    // test's own thread.
    const auto failure = errorOf<TarvikSupabaseError>([&] { auth.signInWithApple("token", "nonce", "Ada"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->text(), TarvikL10n::s("auth.apple.notenabled"));
}

} // namespace tarvik::testing
