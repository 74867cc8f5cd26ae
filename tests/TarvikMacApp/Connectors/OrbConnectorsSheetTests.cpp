/*
 * Draws the connectors sheet in a test host and checks that its rows follow the tokens in the
 * keychain. The sheet asks the keychain on a worker, so a mark appears or disappears only after
 * the host has handled the posted answer, and the tests wait for that in bounded loops. The store
 * has to be in place before a host is made, because making the host starts the first read.
 */
#include "TarvikMacApp/Connectors/OrbConnectorsSheet.hpp"

#include "TarvikPlatform/MemorySecretStore.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include "Support/UnansweringKeyring.hpp"

#include <gtest/gtest.h>

namespace {

using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::View;
using ConnectorKind = TarvikConnectorKind;

// Members are initialised in the order they are declared, so freshSecrets has to stay above host.
// The comma expression exists to run useStore() at that moment; the value true only gives the
// member something to hold.
class OrbConnectorsSheetTest : public ::testing::Test {
protected:
    // Never the machine's own store, which is the private file where no keyring answers.
    void TearDown() override { TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()); }

    // Put in place before the sheet first reads the keychain, as the host is made.
    const bool freshSecrets = (TarvikKeychain::useStore(std::make_shared<tarvik::MemorySecretStore>()), true);
    TestHost host{View(TarvikOrbConnectorsSheet{[this] { ++closed; }}), {460, 560}};
    int closed = 0;
};

// Draws `host` until `shown` says what is wanted, as the keychain answers on a worker.
bool connectorsSheetSettles(TestHost& host, const std::function<bool()>& shown)
{
    // The condition is tested before each wait, so a sheet that already shows the wanted state
    // costs no waiting. After 50 rounds it is asked once more, so an answer that came in the last
    // round still counts.
    for (int attempt = 0; attempt < 50 && !shown(); ++attempt)
        host.waitForPosted();
    return shown();
}

TEST_F(OrbConnectorsSheetTest, ListsThirteenConnectorsInFiveGroupsWithoutOutlook)
{
    std::size_t rows = 0;
    for (const auto& group : TarvikOrbConnectorsSheet::groups()) {
        rows += group.kinds.size();
        EXPECT_FALSE(std::ranges::count(group.kinds, ConnectorKind::outlook));
    }
    EXPECT_EQ(rows, 13u);
    for (const char* section : {"SHIP CODE", "MAIL AND DIARY", "FILES AND CHAT", "TRACK THE WORK"})
        EXPECT_TRUE(host.contains(text(section))) << section;
    EXPECT_FALSE(host.contains(text("Outlook")));
    EXPECT_FALSE(host.contains(text("Connected")));
    tarvik::testing::expectTextsDrawn(host, {"Connectors", "GitHub", "Gmail", "Google Calendar"});
    tarvik::testing::writeRender(host, "orb-connectors-sheet");

    host.find(tarvik::views::label("Close")).tap();
    EXPECT_EQ(closed, 1);
}

TEST_F(OrbConnectorsSheetTest, RowsOpenTheirConnectionSheetAndShowWhatItLeftBehind)
{
    // The token is stored before this second host is made, so its first read already finds Drive
    // connected. The fixture's own host was built on the empty store.
    TarvikKeychain::set("token", "connector.drive");
    TestHost opened{View(TarvikOrbConnectorsSheet{}), {460, 560}};
    EXPECT_TRUE(connectorsSheetSettles(opened, [&opened] { return opened.contains(text("Connected")); }));
    // The list and the sheet opened over it each have a Close button. The last one found belongs
    // to the sheet on top, so the list stays open.
    const auto closeSheet = [&opened] { opened.findAll(tarvik::views::label("Close")).back().tap(); };

    opened.find(text("GitHub")).tap();
    // The key sheet shows its fields once the keychain has answered, on a worker.
    for (int attempt = 0; attempt < 50 && !opened.contains(text("Test and save")); ++attempt)
        opened.waitForPosted();
    EXPECT_TRUE(opened.contains(text("Test and save")));
    closeSheet();
    EXPECT_FALSE(opened.contains(text("Test and save")));

    opened.find(text("Gmail")).tap();
    EXPECT_TRUE(opened.contains(text("Continue with Google")));
    tarvik::testing::writeRender(opened, "orb-connectors-sheet-gmail");
    closeSheet();

    opened.find(text("Google Drive")).tap();
    // So does the account sheet's "Disconnect", once it knows a token is kept.
    for (int attempt = 0; attempt < 50 && !opened.contains(text("Disconnect")); ++attempt)
        opened.waitForPosted();
    opened.find(text("Disconnect")).tap();
    EXPECT_FALSE(opened.contains(text("Continue with Google")));
    EXPECT_TRUE(connectorsSheetSettles(opened, [&opened] { return !opened.contains(text("Connected")); }));
    // The row losing its mark is not enough: the token must also be gone from the store.
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), std::nullopt);
}

TEST_F(OrbConnectorsSheetTest, AKindThatCannotBeConnectedSaysWhyAndIgnoresTaps)
{
    // The groups leave Outlook out, so its row is built directly and drawn alone. The counter
    // shows that a tap never reaches the callback.
    int opened = 0;
    TestHost row(TarvikOrbConnectorsSheet::row(ConnectorKind::outlook, false, [&opened](ConnectorKind) { ++opened; }),
                 {440, 46});
    EXPECT_TRUE(row.contains(text("Not available yet — signing in with Microsoft is not set up.")));
    row.find(text("Outlook")).tap();
    EXPECT_EQ(opened, 0);
}

TEST_F(OrbConnectorsSheetTest, TheSheetDrawsWhileTheKeyringIsSilentAndMarksRowsOnceItAnswers)
{
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    keyring->items().set(TarvikKeychain::service, "connector.drive", "token");
    TarvikKeychain::useStore(keyring);
    TestHost silent{View(TarvikOrbConnectorsSheet{}), {460, 560}};
    // Waits until the read is under way. Without this, a missing "Connected" could just mean that
    // the keychain had not been asked yet.
    ASSERT_TRUE(keyring->waitUntilAsked());
    silent.frame();
    EXPECT_FALSE(keyring->answering()) << "the sheet waited for the keyring";
    EXPECT_TRUE(silent.contains(text("Google Drive")));
    EXPECT_FALSE(silent.contains(text("Connected")));

    keyring->answer();
    EXPECT_TRUE(connectorsSheetSettles(silent, [&silent] { return silent.contains(text("Connected")); }));
    // Only Drive holds a token.
    EXPECT_EQ(silent.findAll(text("Connected")).size(), 1u);
}

TEST_F(OrbConnectorsSheetTest, AKeyRemovedAsItsSheetClosesUnmarksItsRow)
{
    TarvikKeychain::set("vercel-key", "connector.vercel");
    TestHost opened{View(TarvikOrbConnectorsSheet{}), {460, 560}};
    ASSERT_TRUE(connectorsSheetSettles(opened, [&opened] { return opened.contains(text("Connected")); }));
    opened.find(text("Vercel")).tap();
    // The button appears once the sheet has learned from the keychain that a key is kept, so it
    // cannot be tapped straight away.
    ASSERT_TRUE(connectorsSheetSettles(opened, [&opened] { return opened.contains(text("Disconnect")); }));
    opened.find(text("Disconnect")).tap();
    EXPECT_TRUE(connectorsSheetSettles(opened, [&opened] { return !opened.contains(text("Connected")); }));
    EXPECT_EQ(TarvikKeychain::get("connector.vercel"), std::nullopt);
}

} // namespace
