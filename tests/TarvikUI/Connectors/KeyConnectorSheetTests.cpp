/*
 * Tests the sheet where a person enters, tests and removes a service key. Appearing starts a
 * keychain read, and pressing the button saves the trimmed key, runs a search with it, then keeps
 * the key or puts back the earlier one. Both run in the background and hide the button's title, so
 * tests must settle the host before they look for a control. Two tests swap the secret store, one
 * for a store that refuses to save and one for a keyring that holds back its answer.
 */
#include "TarvikUI/Connectors/KeyConnectorSheet.hpp"

#include "AccountConnectorFixture.hpp"
#include "Support/UnansweringKeyring.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

namespace {

using tarvik::views::kind;
using tarvik::views::TestHost;
using tarvik::views::text;
using tarvik::views::View;
using ConnectorKind = TarvikConnectorKind;

class KeyConnectorSheetTest : public AccountConnectorTest {
protected:
    // Until the keychain read at appearing, or the test pressed for, has been handed back: the
    // button shows a spinner in the place of its title while either runs.
    static void settle(TestHost& host)
    {
        // Gives up silently after 50 rounds, so a sheet that never settles is caught by the checks
        // that follow.
        for (int attempt = 0; attempt < 50 && !host.contains(text("Test and save")); ++attempt)
            host.waitForPosted();
    }
    int dismissed = 0;
};

TEST(KeyConnectorSheetRules, OnlyWhatIsMoreThanSpacesAndTabsCanBeTested)
{
    EXPECT_FALSE(TarvikKeyConnectorSheet::canTest(ConnectorKind::github, " \t ", ""));
    // Only spaces and tabs are trimmed here, so a lone newline still counts as text. Supabase
    // needs its address as well as its key.
    EXPECT_TRUE(TarvikKeyConnectorSheet::canTest(ConnectorKind::github, "\n", ""));
    EXPECT_FALSE(TarvikKeyConnectorSheet::canTest(ConnectorKind::supabase, "key", " "));
    EXPECT_TRUE(TarvikKeyConnectorSheet::canTest(ConnectorKind::supabase, "key", "https://p.supabase.co"));
}

TEST_F(KeyConnectorSheetTest, AKeyThatPassesItsSearchStaysTrimmedAndCountsWhatWasFound)
{
    // The reply is set before the sheet is used, and its three files lead to the "3 files" checked
    // below.
    answerAt("/drive/v3/files", 200,
             R"({"files":[{"id":"1","name":"a"},{"id":"2","name":"b"},{"id":"3","name":"c"}]})");
    TestHost host(View(TarvikKeyConnectorSheet{ConnectorKind::drive, [this] { ++dismissed; }}), {390, 700});
    settle(host);
    EXPECT_FALSE(host.find(text("Test and save")).isEnabled());
    EXPECT_FALSE(host.contains(text("Disconnect")));
    host.find(kind("SecureField")).type("  token-1\t");
    // The position is taken before the first press. Afterwards the spinner replaces the title, and
    // the button could no longer be found by its text for the second press.
    const auto button = host.find(text("Test and save")).frame();
    const tarvik::views::Point centre{button.x + button.width / 2, button.y + button.height / 2};
    host.tap(centre);
    host.tap(centre); // a second press while busy starts nothing
    settle(host);

    EXPECT_TRUE(host.contains(text("Connected. 3 files found.")));
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), "token-1");
    // A second search would have logged a second request.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer token-1");
    tarvik::testing::expectTextsDrawn(host, {"Google Drive", "Connected. 3 files found.", "Disconnect"});
    tarvik::testing::writeRender(host, "key-connector-sheet-connected");

    host.find(text("Disconnect")).tap();
    // Disconnecting removes the key in the background, so the keychain is polled, for at most 50
    // rounds, before the result is checked.
    for (int attempt = 0; attempt < 50 && TarvikKeychain::get("connector.drive"); ++attempt)
        host.waitForPosted();
    EXPECT_EQ(TarvikKeychain::get("connector.drive"), std::nullopt);
    EXPECT_EQ(dismissed, 1);

    // One of anything is not counted as a plural.
    answerAt("/drive/v3/files", 200, R"({"files":[{"id":"1","name":"a"}]})");
    TestHost one(View(TarvikKeyConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    settle(one);
    one.find(kind("SecureField")).type("token-2");
    one.find(text("Test and save")).tap();
    settle(one);
    EXPECT_TRUE(one.contains(text("Connected. 1 file found.")));
}

TEST(KeyConnectorSheetRules, EveryCountedConnectionSaysOneOfSomethingInTheSingular)
{
    for (const auto kind : tarvik::connectorKind::allCases()) {
        const std::string id(tarvik::connectorKind::id(kind));
        // A lookup that returns its own key means that no text exists. Kinds without a counted
        // text are skipped, and the rest must also have a singular one.
        if (TarvikL10n::s(id + ".connected") == id + ".connected")
            continue;
        const std::string one = TarvikL10n::s(id + ".connected.one");
        EXPECT_NE(one, id + ".connected.one") << id;
        // Catches a plural text copied into the singular entry, but only for the word "items".
        EXPECT_EQ(one.find("items"), std::string::npos) << one;
    }
}

TEST_F(KeyConnectorSheetTest, AKeyThatFailsItsSearchPutsBackWhatWasStored)
{
    TestHost supabase(View(TarvikKeyConnectorSheet{ConnectorKind::supabase, [] {}}), {390, 700});
    settle(supabase);
    EXPECT_TRUE(supabase.contains(text("Project address")));
    tarvik::testing::writeRender(supabase, "key-connector-sheet-supabase");

    answerAt("/drive/v3/files", 401, "");
    // Run once with an earlier key and once with none. A refused key must give way to the earlier
    // one in the first run and leave nothing stored in the second.
    for (const std::optional<std::string>& earlier :
         {std::optional<std::string>("earlier"), std::optional<std::string>()}) {
        TarvikKeychain::set(earlier, "connector.drive");
        TestHost host(View(TarvikKeyConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
        settle(host);
        host.find(kind("SecureField")).type("-wrong");
        host.find(text("Test and save")).tap();
        settle(host);
        EXPECT_TRUE(host.contains(tarvik::views::textContaining("The key or account was refused.")));
        EXPECT_EQ(TarvikKeychain::get("connector.drive"), earlier);
        // Disconnect is offered only while a key is kept, so it follows what was put back.
        EXPECT_EQ(host.contains(text("Disconnect")), earlier.has_value());
    }
}

TEST_F(KeyConnectorSheetTest, AKeyThisComputerRefusesToKeepIsNotTestedAndTheSheetSaysWhy)
{
    // Reading finds nothing and removing does nothing, so saving is the only step that can fail.
    class RefusingSecretStore final : public tarvik::SecretStore {
    public:
        std::optional<std::string> get(std::string_view, std::string_view) override { return std::nullopt; }
        void remove(std::string_view, std::string_view) override {}

    private:
        void store(std::string_view service, std::string_view account, std::string_view) override
        {
            throw tarvik::SecretStoreError("save", std::string(service), std::string(account), "no keyring");
        }
    };
    TarvikKeychain::useStore(std::make_shared<RefusingSecretStore>());
    // This answer would let the test pass, so the failure can only come from saving, and saving
    // has to happen before the search.
    answerAt("/drive/v3/files", 200, R"({"files":[]})");
    TestHost host(View(TarvikKeyConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    settle(host);
    host.find(kind("SecureField")).type("token-1");
    host.find(text("Test and save")).tap();
    settle(host);
    EXPECT_TRUE(host.contains(text("This computer refused to keep the key, so nothing was saved.")));
    EXPECT_TRUE(server.requests().empty()) << "nothing is tried with a key that was not kept";
}

TEST_F(KeyConnectorSheetTest, TheSheetShowsBeforeTheKeyringAnswersAndItsKeptKeyAfter)
{
    const auto keyring = std::make_shared<tarvik::testing::UnansweringKeyring>();
    // The token is placed directly in the keyring's items, before the sheet can ask for it.
    keyring->items().set(TarvikKeychain::service, "connector.drive", "kept-token");
    TarvikKeychain::useStore(keyring);
    TestHost host(View(TarvikKeyConnectorSheet{ConnectorKind::drive, [] {}}), {390, 700});
    host.frame();
    // The remaining checks mean something only while a read is pending, so the test stops here if
    // none was started.
    ASSERT_TRUE(keyring->waitUntilAsked());
    EXPECT_FALSE(keyring->answering()) << "the sheet waited for the keyring";
    EXPECT_TRUE(host.contains(text("Google Drive")));
    EXPECT_TRUE(host.contains(kind("ProgressView")));
    EXPECT_FALSE(host.contains(text("Test and save")));

    // Only now can the read finish. Nothing is typed, so an enabled button shows that the kept
    // token reached the field.
    keyring->answer();
    settle(host);
    EXPECT_TRUE(host.find(text("Test and save")).isEnabled()) << "the kept key is in its field";
    EXPECT_TRUE(host.contains(text("Disconnect")));
}

} // namespace
