/*
 * Checks how the wallet turns two server reads, the balance row and the credit ledger, into the
 * figures it shows, and what it keeps when a read goes wrong. A refresh gets its token from a
 * callback, works in the background and hands its result back through the main queue, so a test
 * has to pump that queue before it looks at the wallet. One fixture runs against the local backend
 * with two signed-in accounts. The other writes the server's answers itself, to try rows with
 * missing, mistyped or oversized values.
 */
#include "TarvikMacApp/AccountStore/OrbWallet.hpp"

#include "BackendSupport/BackendFixture.hpp"
#include "HostedSupport/StandInBackend.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/MainQueue.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

using tarvik::Date;
using tarvik::testing::ScopedEnvironment;

namespace {

// Gives a token source that ignores its stop token and answers the same on each call. Passing
// nullopt plays the part of an account without a usable session, which the wallet reports as
// signInAgainMessage.
TarvikOrbWallet::TokenSource walletToken(std::optional<std::string> token)
{
    return [token = std::move(token)](std::stop_token) { return token; };
}

// Pumps the main queue until the refresh reports that it is over.
void refreshAndWait(TarvikOrbWallet& wallet, tarvik::MainQueue& queue, TarvikOrbWallet::TokenSource token)
{
    bool finished = false;
    wallet.refresh(std::move(token), [&] { finished = true; });
    // 600 rounds with a wait of 100 milliseconds come to about a minute, so a refresh that loses
    // its callback fails the test instead of hanging it.
    for (int round = 0; !finished && round < 600; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    // A fatal assertion leaves this helper but not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(finished) << "the refresh never reported back";
}

} // namespace

// The wallet against the local backend, each account signed in through its e-mail code.
class OrbWalletBackendTest : public tarvik::testing::BackendFixture {
protected:
    // The order matters: the clients need a running backend to point at, and the ledger rows below
    // need the user id that Ada's sign-in returns.
    void SetUp() override
    {
        start();
        pointClientsHere();
        ada = signIn("ada@example.org");
        bob = signIn("bob@example.org");

        // Ada has topped up and spent; Bob has only the starting grant.
        tarvik::backend::Store store(home / "backend" / "backend.sqlite3");
        // The wallet shows credits and top-ups as one sum, so these two columns must come back as
        // 120 + 30 = 150.
        store.execute("UPDATE wallets SET credits = 120, topups = 30 WHERE user_id = ?", {ada.userID});
        // Adds one ledger row for Ada. The model is passed as a SqlValue so that a top-up, which
        // has none, can store null.
        const auto entry = [&](std::int64_t delta, const char* reason, tarvik::backend::SqlValue model,
                               const std::string& createdAt) {
            store.execute("INSERT INTO credit_entries(user_id, delta, reason, model, created_at) VALUES(?, ?, ?, ?, ?)",
                          {ada.userID, delta, std::string(reason), model, createdAt});
        };
        const Date now = clock.now();
        // Eight days back puts this spend outside the current week but inside the fourteen days
        // that byDay is asked for. The rows go in oldest first while the wallet lists them newest
        // first, so the order cannot come from insertion.
        entry(-3, "build", std::string("claude-haiku-4-5"), tarvik::iso8601(now.adding(-8 * 86400), false));
        entry(100, "topup", nullptr, tarvik::iso8601(now.adding(-7200), true));
        entry(-5, "build", std::string("claude-opus-5"), tarvik::iso8601(now.adding(-3600), true));
    }

    void expectAdasFigures()
    {
        EXPECT_EQ(wallet.balance(), 150);
        EXPECT_EQ(wallet.lastError(), std::nullopt);
        ASSERT_EQ(wallet.entries().size(), 3u);
        const auto& newest = wallet.entries().front();
        EXPECT_EQ(newest.delta, -5);
        EXPECT_EQ(newest.reason, "build");
        EXPECT_EQ(newest.model, "claude-opus-5");
        // The time has travelled through text and back, hence a tolerance of a hundredth of a
        // second rather than equality.
        EXPECT_NEAR(newest.at.secondsSince(clock.now()), -3600, 0.01);
        EXPECT_EQ(wallet.entries()[1].model, std::nullopt);
        EXPECT_EQ(wallet.entries()[2].delta, -3);
    }

    // An empty balance differs from a balance of 0: nullopt means that no figure has been read
    // since the wallet was made or cleared.
    void expectEmpty()
    {
        EXPECT_EQ(wallet.balance(), std::nullopt);
        EXPECT_TRUE(wallet.entries().empty());
        EXPECT_EQ(wallet.lastError(), std::nullopt);
    }

    // The queue is declared before the wallet that is built on it, so it is also destroyed after
    // it.
    tarvik::MainQueue queue;
    TarvikOrbWallet wallet{queue, clock};
    tarvik::testing::SignedIn ada;
    tarvik::testing::SignedIn bob;

private:
};

TEST_F(OrbWalletBackendTest, NoAccountSeesAnothersFigures)
{
    refreshAndWait(wallet, queue, walletToken(ada.access));
    expectAdasFigures();

    wallet.clear(); // signed out
    expectEmpty();

    refreshAndWait(wallet, queue, walletToken(bob.access));
    EXPECT_EQ(wallet.balance(), 50);
    EXPECT_TRUE(wallet.entries().empty());

    // Ada signs in again and the account changes to Bob before her refresh came back: nothing
    // of hers may land in Bob's wallet.
    wallet.clear();
    // This refresh gets no completion and the queue is not pumped before the clear, so its result
    // is still outstanding. Pumping for Bob's refresh would deliver it, and the wallet has to
    // recognise that it belongs to the time before the clear.
    wallet.refresh(walletToken(ada.access));
    wallet.clear();
    refreshAndWait(wallet, queue, walletToken(bob.access));
    EXPECT_EQ(wallet.balance(), 50);
    EXPECT_TRUE(wallet.entries().empty());
    EXPECT_EQ(wallet.spentThisWeek(), 0);
}

TEST_F(OrbWalletBackendTest, DerivesTheWeeksSpendAndTheSpendPerDay)
{
    refreshAndWait(wallet, queue, walletToken(ada.access));
    EXPECT_EQ(wallet.spentThisWeek(), 5) << "the top-up and the spend of eight days ago do not count";

    const TarvikCalendar utc;
    // The list runs from the oldest day to today, with a zero for a day without spending, so its
    // length is the number of days asked for.
    const auto days = wallet.byDay(14, utc);
    ASSERT_EQ(days.size(), 14u);
    const Date today = utc.startOfDay(clock.now());
    // The newest spend is an hour old, so this holds while the fixture's clock stands at least an
    // hour past midnight in UTC.
    EXPECT_EQ(days.back(), std::pair(today, std::int64_t{5}));
    for (std::size_t index = 0; index < days.size(); ++index) {
        EXPECT_EQ(days[index].first, today.adding(-86400.0 * double(13 - index)));
        // Index 13 is today, so the spend of eight days ago falls on 13 - 8 = 5. The top-up of 100
        // appears nowhere, since additions are not spending.
        const std::int64_t expected = index == 13 ? 5 : index == 5 ? 3 : 0;
        EXPECT_EQ(days[index].second, expected) << index;
    }
    EXPECT_TRUE(wallet.byDay(0, utc).empty());
}

TEST_F(OrbWalletBackendTest, AFailedReadKeepsTheFiguresAndSaysWhy)
{
    refreshAndWait(wallet, queue, walletToken(ada.access));

    // Without a token the wallet asks for a new sign-in, but the figures from the first refresh
    // stay.
    refreshAndWait(wallet, queue, walletToken(std::nullopt));
    EXPECT_EQ(wallet.lastError(), TarvikOrbWallet::signInAgainMessage);
    EXPECT_EQ(wallet.balance(), 150);

    // The server refuses a token it did not sign with an error object, not rows.
    refreshAndWait(wallet, queue, walletToken("not-a-token"));
    EXPECT_EQ(wallet.lastError(), TarvikOrbWallet::unreachableMessage);
    EXPECT_EQ(wallet.balance(), 150);
    EXPECT_EQ(wallet.entries().size(), 3u);

    // A refresh that succeeds also clears the error left by the one before.
    refreshAndWait(wallet, queue, walletToken(ada.access));
    EXPECT_EQ(wallet.lastError(), std::nullopt);

    // With the server gone the request itself fails, and that shows the same message as a refused
    // token.
    server.reset();
    refreshAndWait(wallet, queue, walletToken(ada.access));
    EXPECT_EQ(wallet.lastError(), TarvikOrbWallet::unreachableMessage);
    EXPECT_EQ(wallet.balance(), 150);
}

// There is no expectation to check here. The test passes if draining the queue after the wallet's
// destruction does not touch the destroyed object, which a crash or a memory checker would reveal.
TEST_F(OrbWalletBackendTest, ARefreshOfAWalletThatIsGoneChangesNothing)
{
    auto shortLived = std::make_unique<TarvikOrbWallet>(queue, clock);
    shortLived->refresh(walletToken(ada.access));
    shortLived.reset();
    queue.waitAndDrain(std::chrono::milliseconds(100));
}

// The wallet against a server whose answers the test writes, for rows the backend never sends.
class OrbWalletAnswersTest : public tarvik::testing::StandInBackendTest {
protected:
    tarvik::ManualClock clock{Date::fromUnix(1'765'700'000)};
    tarvik::MainQueue queue;
    TarvikOrbWallet wallet{queue, clock};
};

TEST_F(OrbWalletAnswersTest, ReadsTheBalanceFromWhateverRowComesBack)
{
    struct Case {
        const char* rows;
        std::int64_t balance;
    };
    // A field that is missing, or is not a number that fits in 64 signed bits, counts as 0 and
    // leaves the other one standing. So the text "120" with 30 gives 30, and 18446744073709551615,
    // which is 2^64 - 1, with 2 gives 2. Two maximal values stop at the maximum instead of
    // overflowing.
    const Case cases[] = {
        {R"([{"credits": 120, "topups": 30}])", 150},
        {R"([{"credits": 120}])", 120},
        {R"([])", 0},
        {R"([{"credits": "120", "topups": 30}])", 30},
        {R"([{"credits": 18446744073709551615, "topups": 2}])", 2},
        {R"([{"credits": 9223372036854775807, "topups": 9223372036854775807}])",
         std::numeric_limits<std::int64_t>::max()},
    };
    // The ledger answers with an empty list throughout, so an error in these cases could come only
    // from the wallet row.
    answerAt("/rest/v1/credit_entries", 200, "[]");
    for (const Case& test : cases) {
        answerAt("/rest/v1/wallets", 200, test.rows);
        refreshAndWait(wallet, queue, walletToken("access-token"));
        EXPECT_EQ(wallet.balance(), test.balance) << test.rows;
        EXPECT_EQ(wallet.lastError(), std::nullopt) << test.rows;
    }

    // Requests pile up over the cases, so the first two belong to the first refresh: wallet row,
    // then ledger. Neither query names a user, which leaves the bearer token to say whose rows are
    // meant.
    const auto sent = server.requests().front();
    EXPECT_EQ(sent.target, "/rest/v1/wallets?select=credits,topups");
    EXPECT_EQ(sent.header("apikey"), publishableKey);
    EXPECT_EQ(sent.header("authorization"), "Bearer access-token");
    EXPECT_EQ(server.requests()[1].target,
              "/rest/v1/credit_entries?select=id,delta,reason,model,created_at&order=created_at.desc&limit=500");
}

TEST_F(OrbWalletAnswersTest, SkipsLedgerRowsThatDoNotRead)
{
    answerAt("/rest/v1/wallets", 200, R"([{"credits": 1, "topups": 0}])");
    // Rows 3, 4 and 5 are dropped for a date without a time, an id sent as text and a fractional
    // delta. Rows 2 and 6 survive because reason and model are optional: missing or mistyped, they
    // become "spend" and no model.
    answerAt("/rest/v1/credit_entries", 200, R"([
        {"id": 1, "delta": -2, "reason": "build", "model": "m", "created_at": "2025-03-01T10:00:00.123Z"},
        {"id": 2, "delta": -1, "created_at": "2025-03-01T10:00:00Z"},
        {"id": 3, "delta": -1, "created_at": "2025-03-01"},
        {"id": "4", "delta": -1, "created_at": "2025-03-01T10:00:00Z"},
        {"id": 5, "delta": 1.5, "created_at": "2025-03-01T10:00:00Z"},
        {"id": 6, "delta": -1, "reason": 7, "model": 8, "created_at": "2025-03-01T10:00:00+02:00"}
    ])");
    refreshAndWait(wallet, queue, walletToken("access-token"));

    const Date tenOClock = *tarvik::parseIso8601("2025-03-01T10:00:00Z");
    // Row 6 says 10:00 at two hours ahead of UTC, which is 08:00 UTC and so 7200 seconds before
    // the others.
    const std::vector<TarvikOrbWallet::Entry> expected{
        {1, -2, "build", "m", tenOClock.adding(0.123)},
        {2, -1, "spend", std::nullopt, tenOClock},
        {6, -1, "spend", std::nullopt, tenOClock.adding(-7200)},
    };
    ASSERT_EQ(wallet.entries().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& entry = wallet.entries()[index];
        EXPECT_EQ(entry.id, expected[index].id);
        EXPECT_EQ(entry.delta, expected[index].delta);
        EXPECT_EQ(entry.reason, expected[index].reason);
        EXPECT_EQ(entry.model, expected[index].model);
        EXPECT_NEAR(entry.at.sinceReferenceDate, expected[index].at.sinceReferenceDate, 0.0005);
    }
}

TEST_F(OrbWalletAnswersTest, AFailedLedgerReadIsAnErrorNotAnEmptyLedger)
{
    answerAt("/rest/v1/wallets", 200, R"([{"credits": 10}])");
    answerAt("/rest/v1/credit_entries", 200,
             R"([{"id": 1, "delta": -4, "reason": "build", "created_at": "2025-03-01T10:00:00Z"}])");
    refreshAndWait(wallet, queue, walletToken("access-token"));
    ASSERT_EQ(wallet.entries().size(), 1u);

    // The balance moves from 10 to 6 while the ledger fails, which shows that a good balance is
    // taken over even when the other read is lost.
    answerAt("/rest/v1/wallets", 200, R"([{"credits": 6}])");
    for (const auto& [status, body] : {std::pair(500, R"({"message": "down"})"), std::pair(200, "not json")}) {
        answerAt("/rest/v1/credit_entries", status, body);
        refreshAndWait(wallet, queue, walletToken("access-token"));
        EXPECT_EQ(wallet.balance(), 6) << body;
        EXPECT_EQ(wallet.lastError(), TarvikOrbWallet::unreachableMessage) << body;
        EXPECT_EQ(wallet.entries().size(), 1u) << "the rows read before stay: " << body;
    }
}

TEST_F(OrbWalletAnswersTest, DoesNothingWithoutAPublishableKey)
{
    // Unsets the key for this test alone. The refresh must still call its completion, because
    // refreshAndWait asserts that it does, yet it sends nothing and reports no error.
    ScopedEnvironment noKey("TARVIK_BACKEND_KEY", std::nullopt);
    refreshAndWait(wallet, queue, walletToken("access-token"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(wallet.balance(), std::nullopt);
    EXPECT_EQ(wallet.lastError(), std::nullopt);
}
