#include "TarvikUI/Connectors/OAuthConnectorSheet.hpp"

#include "BackendSupport/LoopbackOAuthProvider.hpp"
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/UnansweringKeyring.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikUI/Supabase/SupabaseAuth.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <fstream>
#include <sstream>

namespace tarvik::testing {
namespace {

using views::TestHost;
using views::text;
using views::View;
using ConnectorKind = TarvikConnectorKind;

// The real backend signs the person in to Google at a loopback provider; Google's interfaces
// answer from another loopback server.
class OAuthConnectorSheetTest : public HostedClientFixture {
protected:
    OAuthConnectorSheetTest()
    {
        // The members are already constructed when this body runs, so the lambda can safely refer
        // to provider whenever the fixture calls it later.
        configureBackend = [this](backend::BackendOptions& options) { provider.configure(options.accounts.google); };
    }

    // What the person's browser does with the address the sheet opened: on to the provider, which
    // approves, back to the backend, and the link it ends at handed to the waiting sign-in.
    void finishInBrowser(std::size_t opened = 0)
    {
        const auto authorize = opener->waitForOpened(opened);
        ASSERT_TRUE(authorize);
        const auto toProvider = client.send({.url = *authorize});
        ASSERT_EQ(toProvider.status, 302) << toProvider.body;
        const auto back = client.send({.url = provider.approve(toProvider.header("location").value_or(""))});
        ASSERT_EQ(back.status, 303) << back.body;
        // The delivery has to find a sign-in still waiting, so this can run only while connect or
        // the sheet is in progress.
        ASSERT_TRUE(TarvikSupabaseAuth::shared().deliver(back.header("location").value_or("")));
    }

    // Gives the host at most 50 rounds of posted work and stops as soon as the text appears. The
    // final assertion names the missing text when the rounds run out.
    static void waitFor(TestHost& host, const std::string& shown)
    {
        for (int attempt = 0; attempt < 50 && !host.contains(text(shown)); ++attempt)
            host.waitForPosted();
        ASSERT_TRUE(host.contains(text(shown))) << shown;
    }

    // Returns the whole log as one string; a log that was never written reads as empty.
    static std::string connectLog()
    {
        std::ifstream file(TarvikSupabaseAuth::trailPath());
        std::stringstream read;
        read << file.rdbuf();
        return read.str();
    }

    LoopbackOAuthProvider provider;
    LoopbackServer google;
    // Has to stay below google: members are initialised in declaration order, and this one asks
    // that server for its address.
    ScopedEnvironment googleAPI{"TARVIK_GOOGLE_API", google.url("")};
    int dismissed = 0;
};

TEST_F(OAuthConnectorSheetTest, ConnectsDriveThroughTheBrowserAndProvesItByReading)
{
    // The name of this file becomes the account label in "Connected as Roadmap.", which shows that
    // the label comes from the proving read.
    google.reply("/drive/v3/files", {.body = R"({"files":[{"id":"d1","name":"Roadmap","mimeType":"text/plain"}]})",
                                     .contentType = "application/json"});
    TestHost host(View(TarvikOAuthConnectorSheet{ConnectorKind::drive, [this] { ++dismissed; }}), {390, 700});
    EXPECT_FALSE(host.contains(text("Disconnect")));
    host.find(text("Continue with Google")).tap();
    finishInBrowser();
    waitFor(host, "Connected as Roadmap.");

    EXPECT_EQ(TarvikKeychain::get("connector.drive"), "access-2");
    EXPECT_EQ(TarvikKeychain::get("connector.drive.refresh"), "refresh-2");
    // The proving read already carries the newly issued token.
    EXPECT_EQ(google.requests().front().header("authorization"), "Bearer access-2");
    const std::string log = connectLog();
    EXPECT_NE(log.find("--- connecting drive ---"), std::string::npos);
    EXPECT_NE(log.find("drive: got an account token, saving it"), std::string::npos);
    EXPECT_EQ(log.find("access-2"), std::string::npos) << "tokens never reach the log";
    expectTextsDrawn(host, {"Google Drive", "Connected as Roadmap.", "Disconnect"});
    writeRender(host, "oauth-connector-sheet-connected");
    // Built after the connection was made, this second host only produces a picture in the dark
    // scheme; nothing is asserted on it.
    TestHost dark(View(TarvikOAuthConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700},
                  views::EnvironmentValues().with<views::ColorSchemeKey>(views::ColorScheme::dark));
    writeRender(dark, "oauth-connector-sheet-dark");

    host.find(text("Disconnect")).tap();
    // The sheet is dismissed during the tap itself, before the tokens are known to be gone. Their
    // removal finishes later, which is why the loop below waits for it.
    EXPECT_EQ(dismissed, 1);
    for (int attempt = 0; attempt < 50 && TarvikKeychain::get("connector.drive"); ++attempt)
        host.waitForPosted();
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), std::nullopt);
    EXPECT_EQ(TarvikKeychain::get("connector.drive.refresh"), std::nullopt);
}

TEST_F(OAuthConnectorSheetTest, GmailIsNotReadAndAFailedProofTakesTheTokensAway)
{
    // Sending is the only permission requested for Gmail, so there is nothing to prove by reading:
    // the label is the service's own name and Google receives no request.
    EXPECT_EQ(TarvikOAuthConnectorSheet::scopes(ConnectorKind::gmail),
              std::vector<std::string>{"https://www.googleapis.com/auth/gmail.send"});
    // connect does not return until the sign-in link is delivered, so the browser's part needs a
    // thread of its own, started first. It must be joined before the test ends, since destroying a
    // joinable std::thread terminates the program.
    std::thread browser([this] { finishInBrowser(0); });
    EXPECT_EQ(TarvikOAuthConnectorSheet::connect(ConnectorKind::gmail),
              (TarvikOAuthConnectorSheet::Outcome{"Connected as Gmail.", std::nullopt}));
    browser.join();
    EXPECT_TRUE(google.requests().empty());
    EXPECT_TRUE(TarvikKeychain::get("connector.gmail"));

    // Calendar refuses the new token: nothing of the attempt stays.
    google.reply("/calendar/v3/calendars/primary/events", {.status = 403, .body = "{}"});
    // The value comes first and the key second. This earlier token is not put back when the proof
    // fails; the entry ends up absent.
    TarvikKeychain::set("older", "connector.calendar");
    std::thread second([this] { finishInBrowser(1); });
    const auto outcome = TarvikOAuthConnectorSheet::connect(ConnectorKind::calendar);
    second.join();
    EXPECT_EQ(outcome.failure,
              "The service refused the request (HTTP 403). Connect Google Calendar again in Connectors.");
    EXPECT_EQ(TarvikKeychain::get("connector.calendar"), std::nullopt);
    EXPECT_EQ(TarvikKeychain::get("connector.calendar.refresh"), std::nullopt);
    EXPECT_NE(connectLog().find("calendar: FAILED — The service refused"), std::string::npos);
}

TEST_F(OAuthConnectorSheetTest, ACancelledSignInLeavesEverythingAsItWasAndAnUnsetProviderSaysSo)
{
    TarvikKeychain::set("earlier", "connector.drive");
    TestHost host(View(TarvikOAuthConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    // The stored token shows up as a Disconnect button only after the sheet has looked it up, so
    // the test waits before it starts a sign-in.
    waitFor(host, "Disconnect");
    host.find(text("Continue with Google")).tap();
    // Closing the sign-in makes sense only once the browser was opened and the sheet is waiting
    // for the link.
    ASSERT_TRUE(opener->waitForOpened(0));
    TarvikSupabaseAuth::shared().closeSignIn();
    waitFor(host, "Continue with Google");
    // The button must be usable again, so that a cancelled attempt can be followed by another.
    EXPECT_TRUE(host.find(text("Continue with Google")).isEnabled());
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), "earlier");
    EXPECT_NE(connectLog().find("drive: cancelled"), std::string::npos);
    EXPECT_TRUE(host.contains(text("Disconnect")));

    // Microsoft has no client on this backend: said before any browser opens.
    const auto outcome = TarvikOAuthConnectorSheet::connect(ConnectorKind::outlook);
    EXPECT_EQ(outcome.failure, "Signing in with Microsoft is not set up on this server.");
    // Position 0 belongs to the cancelled Drive attempt; an address for Outlook would have been at
    // position 1.
    EXPECT_FALSE(opener->waitForOpened(1));
}

TEST_F(OAuthConnectorSheetTest, TheSheetDrawsWhileTheKeyringIsSilentAndShowsTheConnectionOnceItAnswers)
{
    const auto keyring = std::make_shared<UnansweringKeyring>();
    // Written straight into the backing items, with the value last, so that preparing the token
    // does not itself wait for the silent keyring.
    keyring->items().set(TarvikKeychain::service, "connector.drive", "token");
    TarvikKeychain::useStore(keyring);
    TestHost host(View(TarvikOAuthConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    // Makes sure a lookup is really pending before the frame is drawn; otherwise the checks below
    // could pass without the keyring ever being asked.
    ASSERT_TRUE(keyring->waitUntilAsked());
    host.frame();
    EXPECT_FALSE(keyring->answering()) << "the sheet waited for the keyring";
    // Until the lookup is answered the sheet behaves as not connected: signing in is offered and
    // Disconnect is absent.
    EXPECT_TRUE(host.find(text("Continue with Google")).isEnabled());
    EXPECT_FALSE(host.contains(text("Disconnect")));

    keyring->answer();
    waitFor(host, "Disconnect");
}

TEST_F(OAuthConnectorSheetTest, ADesktopWithoutABrowserIsToldAtOnce)
{
    // Set before the tap, because the opener is consulted when the sign-in starts. No link will
    // ever arrive in this case, so the sheet has to report the failure itself instead of waiting.
    opener->findsNoBrowser = true;
    TestHost host(View(TarvikOAuthConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    host.find(text("Continue with Google")).tap();
    waitFor(host, "Could not open your browser to sign in.");
    EXPECT_TRUE(host.find(text("Continue with Google")).isEnabled());
    EXPECT_FALSE(TarvikKeychain::get("connector.drive"));
}

} // namespace
} // namespace tarvik::testing
