/*
 * Takes the sign-in object, without a screen, through e-mail codes, the browser, renewal, signing
 * out and a keychain that refuses or stalls. Requests run on workers and their results change the
 * stage once the queue is drained, while keychain writes run on a thread of their own; settle()
 * covers the first and awaitKeychainWrites() the second. A restart is played by a second
 * TarvikOrbAuth that starts from what the keychain holds. Clocks are moved by hand and the
 * fixture's retry pauses are recorded, so expiry and retries cost no real waiting.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/UnansweringKeyring.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikPlatform/SecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/HostedRequest.hpp"

#include <future>
#include <latch>
#include <stdexcept>

namespace tarvik::testing {

using Stage = TarvikOrbAuth::Stage;

class OrbAuthTest : public HostedClientFixture {
protected:
    // Hands the workers' results to the stage, as the main thread's loop does.
    void settle()
    {
        for (int round = 0; round < 50 && auth.stage().kind == Stage::Kind::working; ++round)
            queue.waitAndDrain(std::chrono::milliseconds(200));
    }

    void signInByCode(const std::string& email)
    {
        // Each step needs the stage the one before it leaves: verify() checks a code at the code
        // step alone, so the first settle() cannot be dropped.
        auth.sendCode(email);
        settle();
        auth.verify(codeFor(email));
        settle();
        // The sign-in is kept on the keychain's own thread; what it says comes through the queue.
        EXPECT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
        queue.drain();
    }

    // Takes all that follows &state=, which is seven characters long, so the state must be the
    // last parameter: a URL ending in &state=abc gives abc.
    std::string stateOf(const std::string& url) { return url.substr(url.find("&state=") + 7); }

    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    // Declared before auth, whose pause function writes into it, so it is still there while auth
    // is destroyed. The function notes the length of the pause and returns at once.
    std::vector<double> pauses;
    TarvikOrbAuth auth{queue, session, clock, [this](std::chrono::duration<double> pause, std::stop_token) {
                           pauses.push_back(pause.count());
                           return true;
                       }};
};

TEST_F(OrbAuthTest, EmailCodeSignInStaysSignedInAcrossRestarts)
{
    auth.sendCode("ada");
    EXPECT_EQ(auth.stage(), Stage::failed("That does not look like an email address."));
    auth.sendCode("  Ada@Example.ORG ");
    EXPECT_EQ(auth.stage(), Stage::working());
    settle();
    EXPECT_EQ(auth.stage(), Stage::sent("ada@example.org"));
    auth.verify(" 12345 ");
    EXPECT_EQ(auth.stage(), Stage::failed("The code is six digits."));
    // The code is right this time, but the failure has already left the code step, so the stage
    // stays as it was.
    auth.verify(codeFor("ada@example.org"));
    EXPECT_EQ(auth.stage(), Stage::failed("The code is six digits.")) << "only the code step verifies";

    signInByCode("ada@example.org");
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
    EXPECT_FALSE(auth.keepProblem()) << "a kept sign-in needs no word";
    const auto token = auth.accessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, *token).status, 200);

    TarvikOrbAuth restarted{queue, session, clock};
    restarted.restore();
    EXPECT_EQ(restarted.stage(), Stage::signedIn("ada@example.org"));
    // The token lasts 3600 seconds. After 3539 there are 61 left and it is reused; one second more
    // leaves 60, which no longer counts as enough, and a new one is fetched.
    clock.advance(3600 - 61);
    EXPECT_EQ(auth.accessToken(), token) << "a token with more than a minute left is reused";
    clock.advance(1);
    const auto renewed = auth.accessToken();
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed, token);
}

TEST_F(OrbAuthTest, RenewalsAskedAtOnceKeepTheSession)
{
    // The server rotates the refresh token; a second renewal racing the first with the same token
    // would be refused, and the person signed out.
    signInByCode("ada@example.org");
    // Holds the eight askers back until the last has arrived, so that they ask together. They need
    // threads of their own, hence launch::async: run lazily one by one, the first would wait at
    // the latch for ever.
    std::latch start(8);
    std::vector<std::future<std::optional<std::string>>> tokens;
    for (int asker = 0; asker < 8; ++asker)
        tokens.push_back(std::async(std::launch::async, [&] {
            start.arrive_and_wait();
            return auth.accessToken();
        }));
    for (auto& token : tokens)
        EXPECT_TRUE(token.get());
    queue.drain();
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
}

namespace {

// A keychain that cannot keep anything, as on a desktop without a Secret Service.
class RefusingSecretStore final : public SecretStore {
public:
    std::optional<std::string> get(std::string_view, std::string_view) override { return std::nullopt; }
    void remove(std::string_view, std::string_view) override {}
    void store(std::string_view, std::string_view, std::string_view) override
    {
        throw std::runtime_error("no Secret Service");
    }
};

} // namespace

TEST_F(OrbAuthTest, ASignInWorksForThisRunWhereTheKeychainCannotKeepIt)
{
    TarvikKeychain::useStore(std::make_shared<RefusingSecretStore>());
    signInByCode("ada@example.org");
    ASSERT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
    ASSERT_TRUE(auth.keepProblem()) << "the person is told the sign-in lasts only for this run";
    EXPECT_NE(auth.keepProblem()->find("until ViruviRedaro quits"), std::string::npos);
    const auto token = auth.accessToken();
    ASSERT_TRUE(token);
    EXPECT_EQ(call("GET", "/auth/v1/user", {}, *token).status, 200);

    TarvikOrbAuth restarted{queue, session, clock};
    restarted.restore();
    EXPECT_EQ(restarted.stage(), Stage::signedOut()) << "nothing was kept for the next start";

    auth.signOut();
    EXPECT_FALSE(auth.accessToken()) << "signing out forgets the session";
}

TEST_F(OrbAuthTest, ASignInIsKeptWhileTheMainThreadGoesOnAndBeforeTheApplicationEnds)
{
    const auto keyring = std::make_shared<UnansweringKeyring>();
    TarvikKeychain::useStore(keyring);
    {
        // Lives in a block of its own because its destructor is under test: it must finish the
        // pending write before it returns.
        TarvikOrbAuth leaving{queue, session, clock};
        const auto settleLeaving = [&] {
            for (int round = 0; round < 50 && leaving.stage().kind == Stage::Kind::working; ++round)
                queue.waitAndDrain(std::chrono::milliseconds(200));
        };
        leaving.sendCode("ada@example.org");
        settleLeaving();
        leaving.verify(codeFor("ada@example.org"));
        settleLeaving();
        ASSERT_EQ(leaving.stage(), Stage::signedIn("ada@example.org"));
        // Waits until the write has reached the keyring and is held there. Without this the next
        // check could pass simply because nothing had been asked yet.
        ASSERT_TRUE(keyring->waitUntilAsked());
        EXPECT_FALSE(keyring->answering()) << "the main thread waited for the keyring";
        EXPECT_FALSE(leaving.awaitKeychainWrites(std::chrono::milliseconds(0)));
        // The session works meanwhile, from what this run holds.
        EXPECT_TRUE(leaving.accessToken());
        // It answers as the application quits: the end waits for the sign-in to be kept.
        keyring->answer();
    }
    EXPECT_EQ(keyring->items().get(TarvikKeychain::service, TarvikOrbAuth::emailAccount), "ada@example.org");
    EXPECT_TRUE(keyring->items().get(TarvikKeychain::service, TarvikOrbAuth::refreshAccount));
    TarvikOrbAuth restarted{queue, session, clock};
    restarted.restore();
    EXPECT_EQ(restarted.stage(), Stage::signedIn("ada@example.org"));
}

TEST_F(OrbAuthTest, SigningOutEndsTheSessionOnTheServer)
{
    signInByCode("ada@example.org");
    // Both tokens are read before signing out, which forgets them; they are needed afterwards to
    // show that the server refuses them too.
    const auto refresh = tarvik::hosted::storedToken(TarvikOrbAuth::refreshAccount);
    const auto token = auth.accessToken();
    ASSERT_TRUE(refresh && token);
    auth.signOut();
    EXPECT_EQ(auth.stage(), Stage::signedOut());
    EXPECT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
    EXPECT_EQ(tarvik::hosted::storedToken(TarvikOrbAuth::refreshAccount), std::nullopt);
    // The server is told on a worker; its answer changes nothing here, so the test asks the server.
    int status = 200;
    // Ends at the first answer other than 200; the limit of 5000 keeps the test from looping for
    // ever if the server is not told.
    for (int asked = 0; asked < 5000 && status == 200; ++asked)
        status = call("GET", "/auth/v1/user", {}, *token).status;
    EXPECT_EQ(status, 401);
    EXPECT_EQ(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", *refresh}}).status, 400);
}

TEST_F(OrbAuthTest, FailuresReadAsSentences)
{
    auth.sendCode("ada@example.org");
    settle();
    auth.verify("000000");
    settle();
    EXPECT_EQ(auth.stage().kind, Stage::Kind::failed);
    EXPECT_TRUE(auth.stage().text.ends_with('.')) << auth.stage().text;
    EXPECT_FALSE(auth.stage().text.ends_with("..")) << auth.stage().text;

    // The code sent above was the first and these four make five, all without a notice. The sixth,
    // after the loop, is the one over the limit.
    for (int sent = 1; sent < 5; ++sent) {
        auth.sendCode("ada@example.org");
        settle();
        EXPECT_FALSE(auth.notice());
    }
    auth.sendCode("ada@example.org");
    settle();
    EXPECT_EQ(auth.stage(), Stage::sent("ada@example.org")) << "too many codes keeps the code step";
    EXPECT_EQ(auth.notice(), TarvikOrbAuth::tooManyCodes);

    // msg is taken before message, and an empty msg is passed over for error_description. The text
    // gets a capital and, unless it has one, a full stop, so bad code becomes Bad code. with the
    // stop. A msg that is a number, or a body that is not JSON, gives no reason.
    const struct {
        const char* body;
        std::optional<std::string> reason;
    } cases[] = {
        {R"({"msg":"bad code"})", "Bad code."},
        {R"({"msg":"Done.","message":"other"})", "Done."},
        {R"({"msg":"","error_description":"expired"})", "Expired."},
        {R"({"error":"x"})", "X."},
        {R"({"msg":5})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& example : cases)
        EXPECT_EQ(TarvikOrbAuth::reason(example.body), example.reason) << example.body;
}

TEST_F(OrbAuthTest, RenewalOutcomes)
{
    LoopbackServer stand;
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    TarvikKeychain::set("ada@example.org", TarvikOrbAuth::emailAccount);
    // Sets the stage by hand, so auth counts as signed in but holds no access token; the first
    // accessToken() below has to renew.
    auth.setStage(Stage::signedIn("ada@example.org"));

    // Another renewal won the race and stored the next refresh token before this one was refused.
    int answered = 0;
    stand.handle("/auth/v1/token", [&](const LoopbackServer::Received& request) -> LoopbackReply {
        // The stored token changes before the refusal is sent. auth then finds winner where it had
        // sent loser, and tries again with it instead of ending the session.
        if (++answered == 1) {
            TarvikKeychain::set("winner", TarvikOrbAuth::refreshAccount);
            return {.status = 400, .body = R"({"msg":"just used"})"};
        }
        EXPECT_NE(request.body.find("winner"), std::string::npos);
        return {.body = R"({"access_token":"fresh","expires_in":"soon"})"};
    });
    TarvikKeychain::set("loser", TarvikOrbAuth::refreshAccount);
    EXPECT_EQ(auth.accessToken(), "fresh");
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
    clock.advance(3600 - 61);
    EXPECT_EQ(auth.accessToken(), "fresh") << "a lifetime that is no number counts as an hour";
    // Passing through signed out drops the access token held in memory, so the next call must go
    // to the server. The refresh token in the keychain stays.
    auth.setStage(Stage::signedOut());
    auth.setStage(Stage::signedIn("ada@example.org"));

    stand.reply("/auth/v1/token", {.status = 500});
    const std::size_t before = stand.requests().size();
    EXPECT_FALSE(auth.accessToken());
    EXPECT_EQ(stand.requests().size(), before + 3);
    // Three tries, with a pause that grows by 0.4 seconds. The values are written as products
    // because the comparison is exact and 0.4 * 3 is not the same double as 1.2.
    EXPECT_EQ(pauses, (std::vector<double>{0.4, 0.4 * 2, 0.4 * 3}));
    EXPECT_EQ(TarvikKeychain::get(TarvikOrbAuth::refreshAccount), "winner");
    EXPECT_FALSE(auth.backendWasUnreachable()) << "the backend answered, if badly";
    {
        // Port 9 on loopback answers nothing.
        ScopedEnvironment down("TARVIK_BACKEND_URL", "http://127.0.0.1:9");
        EXPECT_FALSE(auth.accessToken());
        EXPECT_TRUE(auth.backendWasUnreachable());
        EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org")) << "the session is not given up";
        EXPECT_EQ(TarvikKeychain::get(TarvikOrbAuth::refreshAccount), "winner");
    }

    // The keychain still holds the token that is refused with 401, so no other renewal has won and
    // this time the session does end, though the address stays stored.
    stand.reply("/auth/v1/token", {.status = 401});
    EXPECT_FALSE(auth.accessToken());
    queue.drain();
    EXPECT_EQ(auth.stage(), Stage::failed("Your session ended, so you will need to sign in again."));
    EXPECT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));
    EXPECT_EQ(TarvikKeychain::get(TarvikOrbAuth::emailAccount), "ada@example.org");
}

TEST_F(OrbAuthTest, OnlyTheBrowserSignInThisAppStartedCanFinish)
{
    auth.handle("viruviredaro://auth-callback#refresh_token=unasked&state=x");
    EXPECT_EQ(auth.stage(), Stage::signedOut());

    auth.continueWithGoogle();
    EXPECT_EQ(auth.stage(), Stage::working());
    const auto opened = opener->waitForOpened(0);
    ASSERT_TRUE(opened);
    const std::string state = stateOf(*opened);
    // A wrong state, a missing one, and the right state under another host: each must be ignored,
    // with the wait left running and nothing stored.
    for (const std::string& forged :
         std::vector<std::string>{"viruviredaro://auth-callback#refresh_token=forged&state=guess",
                                  "viruviredaro://auth-callback#refresh_token=forged",
                                  "viruviredaro://other#refresh_token=forged&state=" + state})
        auth.handle(forged);
    EXPECT_EQ(auth.stage(), Stage::working());
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));

    auth.handle(finishBrowserSignIn(*opened, "ada@example.org"));
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
    EXPECT_TRUE(auth.accessToken());

    // This is the second browser sign-in, hence index 1 when its URL is fetched. The plus sign in
    // the description reads as a space.
    auth.continueWithGoogle();
    auth.handle("viruviredaro://auth-callback#error=denied&error_description=Not+allowed&state=" +
                stateOf(*opener->waitForOpened(1)));
    EXPECT_EQ(auth.stage(), Stage::failed("Not allowed"));

    auth.continueWithGoogle();
    auth.cancelGoogle();
    EXPECT_EQ(auth.stage(), Stage::signedOut());

    auth.continueWithGoogle();
    // Moves the clock and runs the timers that fall due, so the time-out fires without a wait.
    monotonic.advance(TarvikOrbAuth::googleTimeout);
    queue.runDueTimers();
    EXPECT_EQ(auth.stage(),
              Stage::failed("The sign-in did not come back. If you finished it in the browser, try once more."));
    // Index 3, as the cancelled attempt opened a URL too. The state is the right one, but the
    // sign-in it belongs to is over.
    auth.handle("viruviredaro://auth-callback#refresh_token=late&state=" + stateOf(*opener->waitForOpened(3)));
    EXPECT_EQ(auth.stage().kind, Stage::Kind::failed) << "a link after the time-out is ignored";
}

TEST(OrbAuthNames, SuggestedNamesAndTheAddressInAToken)
{
    EXPECT_EQ(TarvikOrbAuth::suggestedName(""), "AmbrelUser36");
    EXPECT_EQ(TarvikOrbAuth::suggestedName("abc"), "AmbrelUser67");
    EXPECT_EQ(TarvikOrbAuth::suggestedName("ABC"), "AmbrelUser67");
    // The address comes from the middle one of three parts split by dots. Without dots there is no
    // such part, and e!! is not base64url, so both of those give nothing.
    EXPECT_EQ(TarvikOrbAuth::emailInJWT("x.eyJlbWFpbCI6ImFkYUBleGFtcGxlLm9yZyJ9.y"), "ada@example.org");
    EXPECT_FALSE(TarvikOrbAuth::emailInJWT("eyJlbWFpbCI6ImEifQ"));
    EXPECT_FALSE(TarvikOrbAuth::emailInJWT("x.e!!.y"));
}

} // namespace tarvik::testing
