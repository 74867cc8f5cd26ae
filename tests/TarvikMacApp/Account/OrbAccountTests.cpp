/*
 * Drives the account menu through a test host and checks what it shows for the sign-in stage, the
 * wallet and the week's runs. The usual path is to seed the backend, refresh the wallet, then look
 * at the menu, either drawn in a host or asked directly through a fresh menu value. Sign-in is
 * tested both by setting the stage directly and by the full e-mail code exchange.
 */
#include "AccountViewsFixture.hpp"
#include "TarvikMacApp/Account/OrbAccount.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"

namespace tarvik::testing {

using views::TestHost;
using views::text;
using views::textContaining;
using views::View;
using Stage = TarvikOrbAuth::Stage;

class OrbAccountTest : public AccountViewsTest {
protected:
    TarvikOrbAccountMenu menu()
    {
        // Each call makes a new menu over the same model, so a test can ask menu().fraction() for
        // the present state without going through a host.
        return TarvikOrbAccountMenu{model.get(), [this] { ++dismissals; }, &clock};
    }

    // Signs the sign-in object in by e-mail code, as the sign-in screen would.
    void signInByCode(const std::string& email)
    {
        // The code is looked up only after the send has settled, since the backend must have
        // handled the request first.
        model->auth.sendCode(email);
        settle();
        model->auth.verify(codeFor(email));
        settle();
        ASSERT_EQ(model->auth.stage(), Stage::signedIn(email));
        // Kept on the keychain's own thread.
        ASSERT_TRUE(model->auth.awaitKeychainWrites(std::chrono::seconds(60)));
    }

    // Drains the queue until the stage leaves working, for at most 50 rounds of 200 ms. It gives
    // up silently, so the caller has to check the stage itself.
    void settle()
    {
        for (int round = 0; round < 50 && model->auth.stage().kind == Stage::Kind::working; ++round)
            queue.waitAndDrain(std::chrono::milliseconds(200));
    }

    int dismissals = 0;
};

TEST_F(OrbAccountTest, BeforeTheFirstReadTheBarIsAtItsMinimumAndTheNameFallsBack)
{
    // The wallet is seeded but not yet read, so the menu must not show these numbers until
    // refreshWallet() below.
    seedWallet(30, {{1, -10}});
    TestHost host(View(menu()), {268, 360});
    EXPECT_TRUE(host.contains(text("Your account")));
    EXPECT_TRUE(host.contains(text("Not signed in")));
    EXPECT_TRUE(host.contains(text("Reading your account…")));
    EXPECT_TRUE(host.contains(text("nothing yet")));
    EXPECT_DOUBLE_EQ(menu().fraction(), 0);
    render(View(menu()), {268, 360}, "account-menu-unread");

    refreshWallet();
    host.frame();
    EXPECT_TRUE(host.contains(text("10 credits")));
    EXPECT_TRUE(host.contains(text("30 credits left")));
    // The bar is the share still left of what was left plus spent: 30 / (30 + 10) = 0.75.
    EXPECT_DOUBLE_EQ(menu().fraction(), 0.75);
}

TEST_F(OrbAccountTest, BalanceLineAndBarFollowTheWallet)
{
    // The rows cover the singular, an empty wallet, a negative balance and a plain share. With
    // nothing left and nothing spent the bar is 0 rather than 0 / 0, a balance of -4 is held at 0,
    // and 2 left after 6 spent gives 2 / 8 = 0.25.
    const struct {
        std::int64_t balance;
        std::int64_t spent;
        const char* line;
        double fraction;
    } cases[] = {
        {1, 0, "1 credit left", 1},
        {0, 0, "0 credits left", 0},
        {-4, 2, "-4 credits left", 0},
        {2, 6, "2 credits left", 0.25},
    };
    for (const auto& example : cases) {
        model->wallet.clear();
        // Spending is seeded as a negative change half a day back; a row with no spending gets no
        // ledger entry at all.
        seedWallet(example.balance, example.spent ? std::vector<std::pair<double, std::int64_t>>{{0.5, -example.spent}}
                                                  : std::vector<std::pair<double, std::int64_t>>{});
        refreshWallet();
        EXPECT_EQ(menu().balanceLine(), example.line);
        EXPECT_DOUBLE_EQ(menu().fraction(), example.fraction) << example.line;
    }
}

TEST_F(OrbAccountTest, AFailedReadReplacesTheBalanceLine)
{
    refreshWallet(true);
    TestHost host(View(menu()), {268, 360});
    // This must be fatal, because the next line dereferences the error.
    ASSERT_TRUE(model->wallet.lastError());
    EXPECT_TRUE(host.contains(text(*model->wallet.lastError())));
    EXPECT_FALSE(host.contains(text("Reading your account…")));
}

TEST_F(OrbAccountTest, OnlyThisWeeksUnpricedRunsAreCounted)
{
    // Neither run counts: the first lies outside the seven days, and the second has a token count.
    recordRun(8, false);
    recordRun(1, true);
    TestHost host(View(menu()), {268, 360});
    EXPECT_FALSE(host.contains(textContaining("did not price")));
    // At 6.9 days this run is just inside the week. The run added after it also moves the wording
    // from singular to plural.
    recordRun(6.9, false);
    host.frame();
    EXPECT_TRUE(host.contains(text("1 run the provider did not price")));
    recordRun(0, false);
    host.frame();
    EXPECT_TRUE(host.contains(text("2 runs the provider did not price")));
}

TEST_F(OrbAccountTest, EntriesOpenTheirSheetsAndClose)
{
    const struct {
        const char* title;
        // A pointer to member lets one loop check a different flag of the model for each entry.
        views::Tracked<bool> TarvikMacModel::*flag;
    } entries[] = {
        {"Profile", &TarvikMacModel::showsProfile},       {"Usage", &TarvikMacModel::showsUsage},
        {"Desktop companion", &TarvikMacModel::showsPet}, {"Connectors", &TarvikMacModel::showsConnectors},
        {"Pair a phone", &TarvikMacModel::showsPairing},
    };
    changeSettings([](TarvikMacSettings& settings) { settings.displayName = "Ada Lovelace"; });
    // The stage is set directly, without a code exchange, because the menu needs only the address
    // here.
    model->auth.setStage(Stage::signedIn("ada@example.org"));
    seedWallet(42, {{0.2, -8}});
    refreshWallet();
    recordRun(0.1, false);
    render(View(menu()), {268, 400}, "account-menu");
    for (const auto& entry : entries) {
        // A fresh host per entry keeps one tap from affecting the next. Each tap must raise its
        // own flag and dismiss the menu exactly once.
        TestHost host(View(menu()), {268, 400});
        EXPECT_TRUE(host.contains(text("Ada Lovelace")));
        EXPECT_TRUE(host.contains(text("ada@example.org")));
        const int before = dismissals;
        host.find(text(entry.title)).tap();
        EXPECT_TRUE(((*model).*(entry.flag)).peek()) << entry.title;
        EXPECT_EQ(dismissals, before + 1) << entry.title;
    }
}

TEST_F(OrbAccountTest, SigningOutForgetsTheAccountAndItsToken)
{
    signInByCode("ada@example.org");
    const auto adasToken = model->auth.accessToken();
    ASSERT_TRUE(adasToken);
    ASSERT_TRUE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));

    TestHost host(View(menu()), {268, 360});
    host.find(text("Sign out")).tap();
    EXPECT_EQ(model->auth.stage(), Stage::signedOut());
    // The keychain is written on another thread, so the reads below would race with the removal
    // without this wait.
    EXPECT_TRUE(model->auth.awaitKeychainWrites(std::chrono::seconds(60)));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::refreshAccount));
    EXPECT_FALSE(TarvikKeychain::get(TarvikOrbAuth::emailAccount));
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(host.contains(text("Not signed in")));

    signInByCode("bob@example.org");
    const auto bobsToken = model->auth.accessToken();
    ASSERT_TRUE(bobsToken);
    // Signing in as someone else afterwards must yield a token that names the new address, with
    // nothing carried over from the first account.
    EXPECT_EQ(TarvikOrbAuth::emailInJWT(*bobsToken), "bob@example.org");
}

} // namespace tarvik::testing
