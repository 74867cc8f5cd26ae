/*
 * Drives the sign-in screen and its six-digit code field through a test host: it types and taps,
 * then reads back both the texts on the screen and the stage of the sign-in object. The
 * OrbSignInTest cases use the fixture's auth object, whose requests bring their results back
 * through the queue. So a tap that starts a request is followed by settle(), which drains the
 * queue and redraws, before the next step is looked at. The CodeField cases need no backend and
 * use a small owner view instead.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikMacApp/Account/CodeField.hpp"
#include "TarvikMacApp/Account/OrbSignIn.hpp"
#include "TarvikMacApp/AccountStore/OrbAuth.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

namespace tarvik::testing {

using views::kind;
using views::TestHost;
using views::text;
using views::View;
using Stage = TarvikOrbAuth::Stage;

// Owns the code as a screen would and shows it, so a test can read what the field left there.
struct CodeFieldOwner {
    // Shared, because the view is handed to the host while the test goes on reading the count
    // through its own pointer.
    std::shared_ptr<int> completions;

    View body(views::ViewContext& context) const
    {
        // The field writes into this state and the Text repeats it, so code=12 on the screen
        // proves what was kept after typing 12a.
        auto code = context.state<std::string>("code", "");
        return views::VStack({views::Text("code=" + code.get()),
                              View(TarvikCodeField{code, [completions = completions] { ++*completions; }, 6})});
    }
};

TEST(CodeField, KeepsOnlyNumbersUpToItsLength)
{
    const struct {
        const char* typed;
        const char* kept;
        int completions;
    } cases[] = {
        {"123 - 456", "123456", 1},
        {"123456789", "123456", 1},
        {"12a", "12", 0},
        {"\xD9\xA1\xD9\xA2"
         "3",
         "\xD9\xA1\xD9\xA2"
         "3",
         0}, // Arabic-Indic digits are numbers too
    };
    for (const auto& example : cases) {
        auto completions = std::make_shared<int>(0);
        TestHost host(View(CodeFieldOwner{completions}), {420, 120});
        host.frame();
        host.type(example.typed);
        host.frame();
        EXPECT_TRUE(host.contains(text(std::string("code=") + example.kept))) << example.typed;
        // Where a completion is due, one or more will do; where none is due, the next check
        // demands exactly none. So 12a, which leaves two of six digits, must not complete at all.
        EXPECT_GE(*completions, example.completions) << example.typed;
        EXPECT_EQ(*completions > 0, example.completions > 0) << example.typed;
    }
}

TEST(CodeField, EachBoxShowsItsTypedDigit)
{
    auto completions = std::make_shared<int>(0);
    TestHost host(View(CodeFieldOwner{completions}), {420, 120});
    host.frame();
    host.type("40917");
    host.frame();
    std::vector<std::string> shown;
    // The one-character filter leaves out the owner's line code=40917. Five typed digits fill five
    // boxes and the sixth shows a single space, which is why six entries are expected.
    for (auto& box : host.findAll(kind("Text")))
        if (box.text() && box.text()->size() == 1)
            shown.push_back(*box.text());
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "0", "9", "1", "7", " "}));
    writeRender(host, "code-field-digits");
}

class OrbSignInTest : public HostedClientFixture {
protected:
    void settle(TestHost& host)
    {
        // Stops at the first stage other than working, and gives up after 50 rounds of 200 ms,
        // about ten seconds, so a lost answer ends in a failed expectation and not in a hang.
        for (int round = 0; round < 50 && auth.stage().kind == Stage::Kind::working; ++round)
            queue.waitAndDrain(std::chrono::milliseconds(200));
        host.frame();
    }

    void render(TestHost& host, const std::string& name) { writeRender(host, "sign-in-" + name); }

    // The order matters: the queue is given the clock and auth is given the queue, so each is
    // built after what it uses and destroyed before it.
    ManualMonotonicClock monotonic;
    MainQueue queue{monotonic};
    TarvikOrbAuth auth{queue, session, clock};
};

TEST_F(OrbSignInTest, SignsInByCodeAndShowsFailuresUnderTheEmailStep)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    render(host, "email");
    host.find(kind("TextField")).type(" Ada@Example.ORG");
    host.find(text("Continue")).tap();
    EXPECT_TRUE(host.contains(kind("ProgressView")));
    EXPECT_FALSE(host.contains(text("Continue"))) << "no control while a request is out";
    settle(host);
    EXPECT_TRUE(host.contains(text("ada@example.org"))) << "the address as the sign-in object stored it";
    render(host, "code");

    // No button is pressed after this: the sixth digit completes the field, and that submits the
    // code.
    host.type("000000");
    host.frame();
    settle(host);
    ASSERT_EQ(auth.stage().kind, Stage::Kind::failed);
    EXPECT_TRUE(host.contains(text(auth.stage().text)));
    EXPECT_TRUE(host.contains(text("Continue"))) << "the e-mail step comes back";
    render(host, "failed");

    host.find(text("Continue")).tap();
    settle(host);
    host.find(text("Send it again")).tap();
    settle(host);
    host.type(codeFor("ada@example.org"));
    host.frame();
    settle(host);
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
}

TEST_F(OrbSignInTest, AWrongCodeIsNotTriedAgainAtTheNextCodeStep)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(kind("TextField")).type("ada@example.org");
    host.find(text("Continue")).tap();
    settle(host);
    host.type("000000");
    host.frame();
    settle(host);
    ASSERT_EQ(auth.stage().kind, Stage::Kind::failed);

    host.find(text("Continue")).tap();
    settle(host);
    ASSERT_EQ(auth.stage().kind, Stage::Kind::sent);
    EXPECT_EQ(host.find(kind("TextField")).text(), "") << "the next code step starts blank";
    const std::string code = codeFor("ada@example.org");
    // The code goes in as one digit and then five. Had the six old digits stayed in the field, the
    // first key press could have submitted them again.
    host.type(code.substr(0, 1));
    host.frame();
    EXPECT_EQ(auth.stage().kind, Stage::Kind::sent) << "one digit sends nothing";
    render(host, "second-code");
    host.type(code.substr(1));
    host.frame();
    settle(host);
    EXPECT_EQ(auth.stage(), Stage::signedIn("ada@example.org"));
}

// The notice and the backend's limit must tell the person the same wait.
TEST_F(OrbSignInTest, TheTooManyCodesNoticeNamesTheBackendsWait)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(kind("TextField")).type("ada@example.org");
    host.find(text("Continue")).tap();
    settle(host);
    // The limit itself is not written here: the loop resends until the notice shows, ten times at
    // most. Each round settles before the next tap, since the button is gone while a request is
    // out.
    for (int again = 0; again < 10 && !auth.notice(); ++again) {
        host.find(text("Send it again")).tap();
        settle(host);
    }
    ASSERT_TRUE(auth.notice()) << "the backend limits the codes of one address";
    const auto refused = post("/auth/v1/otp", {{"email", "ada@example.org"}});
    ASSERT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.find("in an hour"), std::string::npos) << refused.body;
    EXPECT_NE(auth.notice()->find("in an hour"), std::string::npos) << *auth.notice();
    EXPECT_TRUE(host.contains(text(*auth.notice())));
}

TEST_F(OrbSignInTest, TooManyCodesStaysAtTheCodeStepWithANotice)
{
    LoopbackServer stand;
    stand.reply("/auth/v1/otp", {.status = 429, .body = R"({"msg":"slow down"})"});
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(kind("TextField")).type("ada@example.org");
    host.find(text("Continue")).tap();
    settle(host);
    EXPECT_TRUE(host.contains(text("Enter the code we sent to")));
    EXPECT_TRUE(host.contains(text(TarvikOrbAuth::tooManyCodes)));
    render(host, "too-many-codes");

    // No sign-in took place in this test, so the two entries are put in by hand to give the tap
    // below something to remove.
    TarvikKeychain::set("refresh", TarvikOrbAuth::refreshAccount);
    TarvikKeychain::set("ada@example.org", TarvikOrbAuth::emailAccount);
    host.find(text("Use another address")).tap();
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::signedOut());
    // The kept sign-in is removed on the keychain's own thread.
    EXPECT_TRUE(auth.awaitKeychainWrites(std::chrono::seconds(60)));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::emailAccount));
    EXPECT_EQ(host.find(kind("TextField")).text(), "ada@example.org") << "the typed address is kept";
}

TEST_F(OrbSignInTest, GoogleWithoutAClientSaysItIsNotSetUp)
{
    ScopedEnvironment noClient("TARVIK_GOOGLE_CLIENT_ID", std::nullopt);
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(text("Continue with Google")).tap();
    host.frame();
    // One frame and no settle(): the missing client id is found on the tap itself.
    EXPECT_EQ(auth.stage(), Stage::failed("Google sign-in is not set up in this copy of the app."));
    EXPECT_TRUE(host.contains(text("Google sign-in is not set up in this copy of the app.")));
    EXPECT_FALSE(host.contains(kind("ProgressView")));
    render(host, "google-not-set-up");
}

TEST_F(OrbSignInTest, GoogleWithoutABrowserSaysSoAtOnce)
{
    // The opener can fail at once or report later that it found no browser. Both must end in the
    // same sentence and leave no wait behind. auth outlives the round, so its stage is set back
    // each time.
    for (const bool startsAtAll : {false, true}) {
        SCOPED_TRACE(startsAtAll ? "the opener starts, then finds no browser" : "no opener starts");
        auth.setStage(Stage::signedOut());
        opener->opens = startsAtAll;
        opener->findsNoBrowser = true;
        TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
        host.find(text("Continue with Google")).tap();
        settle(host);
        EXPECT_EQ(auth.stage(), Stage::failed("Could not open your browser to sign in."));
        EXPECT_FALSE(auth.isWaitingForBrowser());
    }
}

TEST_F(OrbSignInTest, TheBrowserWaitCanBeCancelled)
{
    TestHost host(View(TarvikOrbSignIn{&auth}), {720, 640});
    host.find(text("Continue with Google")).tap();
    // A frame and not settle(), which would sit through its rounds here, because the stage stays
    // working while the browser is waited for.
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::working());
    EXPECT_TRUE(host.contains(kind("ProgressView")));
    render(host, "browser");
    host.find(text("Cancel")).tap();
    host.frame();
    EXPECT_EQ(auth.stage(), Stage::signedOut());
    EXPECT_TRUE(host.contains(text("Continue with Google")));
}

} // namespace tarvik::testing
