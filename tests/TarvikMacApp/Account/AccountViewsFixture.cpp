/*
 * Brings up a signed-in account and a scratch model, then lets tests put the settings, the spend
 * ledger and the wallet into a known state. Seeding the wallet changes only the backend's
 * database; the model learns of it through a later refreshWallet().
 */
#include "AccountViewsFixture.hpp"

#include "TarvikBackend/Store.hpp"
#include "TarvikViews/PixelTesting.hpp"

namespace tarvik::testing {

void AccountViewsTest::SetUp()
{
    // The clock is set first so that the base set-up and the sign-in already run at the fixed
    // time.
    clock.set(Date::fromUnix(1'765'713'600));
    HostedClientFixture::SetUp();
    ada = signIn("ada@example.org");
    model = TarvikMacModel::scratch({&queue, session, &clock, TarvikMacChatRun::Connection::standard()});
}

void AccountViewsTest::changeSettings(const std::function<void(TarvikMacSettings&)>& change)
{
    // The callback edits a copy, which is assigned back whole, so several edits in one callback
    // arrive as a single change.
    TarvikMacLibrary library = model->library.peek();
    change(library.settings);
    model->library = std::move(library);
}

void AccountViewsTest::recordRun(double daysAgo, bool reported)
{
    changeSettings([&](TarvikMacSettings& settings) {
        settings.ledger.record(TarvikSpend(Uuid::random(), clock.now().adding(-daysAgo * day),
                                           reported ? TarvikTokenCount(1200, 300) : TarvikTokenCount(), 0,
                                           "Nova · Claude Opus 5"));
    });
}

void AccountViewsTest::seedWallet(std::int64_t credits, const std::vector<std::pair<double, std::int64_t>>& entries)
{
    // Balance and entries are written independently; the entries need not add up to the balance.
    backend::Store store(home / "backend" / "backend.sqlite3");
    store.execute("UPDATE wallets SET credits = ?, topups = 0 WHERE user_id = ?", {credits, ada.userID});
    store.execute("DELETE FROM credit_entries WHERE user_id = ?", {ada.userID});
    for (const auto& [daysAgo, delta] : entries)
        store.execute("INSERT INTO credit_entries(user_id, delta, reason, model, created_at) VALUES(?, ?, ?, ?, ?)",
                      {ada.userID, delta, std::string(delta < 0 ? "build" : "topup"), std::string("claude-opus-5"),
                       iso8601(clock.now().adding(-daysAgo * day), true)});
}

void AccountViewsTest::refreshWallet(bool refused)
{
    bool finished = false;
    const std::string token = refused ? std::string("not-a-token") : ada.access;
    // The token source ignores the stop request, and the callback only sets a flag. The loop below
    // drains the queue until that happens, for at most 600 rounds of 100 ms, about a minute.
    model->wallet.refresh([token](std::stop_token) { return std::optional(token); }, [&] { finished = true; });
    for (int round = 0; !finished && round < 600; ++round)
        queue.waitAndDrain(std::chrono::milliseconds(100));
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(finished) << "the wallet never reported back";
}

void AccountViewsTest::render(const views::View& view, views::Size size, const std::string& name)
{
    for (const auto scheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        views::ImageHost host(view, size, 2, views::EnvironmentValues().with<views::ColorSchemeKey>(scheme));
        writeRender(host, name + (scheme == views::ColorScheme::dark ? "-dark" : "-light"));
    }
}

} // namespace tarvik::testing
