/*
 * Tests the sign-in page and the pairing page against the local backend, so codes, sessions and
 * relay messages really travel. Answers arrive later as posted work: a test acts on the page, then
 * calls its fixture's settle() until the expected state is there. The two settle() functions
 * differ in what they run, the page's own posted work for signing in and the shared main queue for
 * pairing.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "TarvikMacApp/Gallery/PairingDemo.hpp"
#include "TarvikMacApp/Gallery/SignInDemo.hpp"
#include "TarvikMacApp/Model/MacModel.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Supabase/SupabaseSession.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using views::label;
using views::TestHost;
using views::text;

// The sign-in page against the real local backend, which prints the codes it mails.
class SignInDemoTest : public HostedClientFixture {
protected:
    // Runs the page's posted work until `done`, a few seconds at most.
    static bool settle(TestHost& page, const std::function<bool()>& done)
    {
        // The condition is asked before each wait, so nothing is waited for once it holds. At most
        // 100 waits of 100 ms are made, 10 seconds in all.
        for (int round = 0; round < 100 && !done(); ++round)
            page.waitForPosted(std::chrono::milliseconds(100));
        // Draws once more and asks again, so the answer holds for the page as it now stands.
        page.frame();
        return done();
    }

    // Declared before the auth object, which is built on it and must be destroyed first.
    MainQueue queue;
    TarvikSupabaseAuth auth{queue, session};
};

TEST_F(SignInDemoTest, ACodeSentByMailSignsInAgainstTheBackendAndSigningOutEndsTheSession)
{
    int closed = 0;
    TestHost page(TarvikSignInDemo::make(&auth, [&] { ++closed; }), {390, 844});
    // The address is typed with spaces around it, but the code is mailed to, and the page later
    // names, the trimmed one.
    page.find(label(TarvikL10n::s("auth.email.placeholder"))).type(" ada@example.org ");
    page.find(text(TarvikL10n::s("auth.email.send"))).tap();
    // Checked before any posted work has run, the only moment at which the request is surely still
    // open.
    EXPECT_FALSE(page.find(text(TarvikL10n::s("auth.email.send"))).isEnabled()) << "held while the code is sent";
    const auto codeField = label(TarvikL10n::s("auth.code.placeholder"));
    // The code field appears only after the backend has answered, so it serves as the sign that
    // the mail went out.
    ASSERT_TRUE(settle(page, [&] { return page.contains(codeField); }));
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("auth.email.resend"))));

    page.find(codeField).type(codeFor("ada@example.org"));
    page.find(text(TarvikL10n::s("auth.code.verify"))).tap();
    const auto signedIn = text(TarvikL10n::s("auth.signedin", {"ada@example.org"}));
    ASSERT_TRUE(settle(page, [&] { return page.contains(signedIn); }));
    // The page's words and the stored session are checked separately, since the page could say so
    // without a session being kept.
    EXPECT_TRUE(TarvikSupabaseSession::isSignedIn());
    writeRender(page, "gallery-sign-in-signed-in");

    page.find(text(TarvikL10n::s("auth.signout"))).tap();
    ASSERT_TRUE(settle(page, [&] { return page.contains(text(TarvikL10n::s("auth.title"))); }));
    EXPECT_FALSE(TarvikSupabaseSession::isSignedIn());
    page.find(text(TarvikL10n::s("auth.later"))).tap();
    EXPECT_EQ(closed, 1);
}

TEST_F(SignInDemoTest, AWrongCodeSaysTheBackendsSentenceAndSignsNobodyIn)
{
    TestHost page(TarvikSignInDemo::make(&auth, [] {}), {390, 844});
    page.find(label(TarvikL10n::s("auth.email.placeholder"))).type("bob@example.org");
    page.find(text(TarvikL10n::s("auth.email.send"))).tap();
    const auto codeField = label(TarvikL10n::s("auth.code.placeholder"));
    ASSERT_TRUE(settle(page, [&] { return page.contains(codeField); }));
    page.find(codeField).type("000000");
    page.find(text(TarvikL10n::s("auth.code.verify"))).tap();
    // The sentence is written out here and not taken from the localized texts, because it is the
    // backend's own.
    ASSERT_TRUE(settle(page, [&] { return page.contains(text("The code has expired or is not valid.")); }));
    EXPECT_TRUE(page.find(text(TarvikL10n::s("auth.code.verify"))).isEnabled()) << "free to try again";
    EXPECT_FALSE(page.contains(text(TarvikL10n::s("auth.signedin", {"bob@example.org"}))));
    EXPECT_FALSE(TarvikSupabaseSession::isSignedIn());
}

// The pairing page as a phone, and the central model as the computer showing a code, both on the
// real backend's relay.
class PairingDemoTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the model is given the session it sets up.
        HostedClientFixture::SetUp();
        model = TarvikMacModel::scratch({&queue, session, &clock, TarvikMacChatRun::Connection::standard()});
    }
    void TearDown() override
    {
        // The model uses the fixture's session, so it is destroyed before the base takes that
        // down.
        model.reset();
        HostedClientFixture::TearDown();
    }

    // Runs the main queue both sides hear their links on until `done`, a few seconds at most.
    bool settle(TestHost& page, const std::function<bool()>& done)
    {
        // Both the page and the model hear from the relay through this queue, so draining it moves
        // both ends of the link.
        for (int round = 0; round < 100 && !done(); ++round)
            queue.waitAndDrain(std::chrono::milliseconds(100));
        page.frame();
        return done();
    }

    MainQueue queue;
    ManualClock clock{Date{5000}};
    std::unique_ptr<TarvikMacModel> model;
};

TEST_F(PairingDemoTest, ThePagePairsAsAPhoneWithThisComputersCode)
{
    int closed = 0;
    model->startPairing(TarvikPairingCode{"ABCD", "EFGH"});
    TestHost page(TarvikPairingDemo::make(*model, [&] { ++closed; }), {390, 844});
    // The computer must be waiting under its code before the phone tries it. The two halves are
    // joined by a hyphen, "ABCD-EFGH".
    ASSERT_TRUE(settle(page, [&] { return model->link.peek() == TarvikLinkState::waiting("ABCD-EFGH"); }));
    // Typed in lower case, which must still match the code shown in capitals.
    page.find(views::kind("TextField")).type("abcd-efgh");
    page.frame();
    page.find(text(TarvikL10n::s("pairing.connect"))).tap();
    // Each side learns of the link by itself, so the wait lasts until the computer names the phone
    // and the page says it is connected.
    ASSERT_TRUE(settle(page, [&] {
        return model->link.peek() == TarvikLinkState::connected(std::string(TarvikPairingDemo::deviceName)) &&
               page.contains(text(TarvikL10n::s("pairing.connected.relay")));
    }));
    writeRender(page, "gallery-pairing-connected");
    page.find(text(TarvikL10n::s("pairing.disconnect"))).tap();
    // No settle() comes before this: the page offers to connect again at once.
    EXPECT_TRUE(page.contains(text(TarvikL10n::s("pairing.connect"))));
}

} // namespace
} // namespace tarvik::testing
