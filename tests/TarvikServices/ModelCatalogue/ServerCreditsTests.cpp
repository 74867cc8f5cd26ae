/*
 * Covers the server's credit balance and the local cost estimate. A balance reaches the cache in
 * two ways: from the X-Tarvik-Credits header of an HTTP answer, or from the wallet row that
 * refresh requests. Both end in TarvikServerCredits::cached, which is shared state, so the tests
 * call forget where an old value would hide a result. Saving to disk happens in the background and
 * has to be flushed before the file is read.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/ModelCatalogue/ServerCredits.hpp"

namespace tarvik::testing {

class ServerCreditsTest : public HostedClientFixture {};

TEST_F(ServerCreditsTest, TheHeaderOfAnyAnswerUpdatesTheBalance)
{
    const auto noted = [](const std::string& value, const char* name = "X-Tarvik-Credits") {
        // Status 500 shows that the header counts on failed answers too.
        http::Response response{.status = 500, .headers = {{name, value}}};
        TarvikServerCredits::note(&response);
        return TarvikServerCredits::cached();
    };
    EXPECT_EQ(noted("120"), TarvikServerCredits::Snapshot{120});
    EXPECT_EQ(noted("7", "x-tarvik-credits"), TarvikServerCredits::Snapshot{7});
    EXPECT_EQ(noted("+8"), TarvikServerCredits::Snapshot{8});
    EXPECT_EQ(noted("-3"), TarvikServerCredits::Snapshot{-3});
    // Each of these leaves the cached -3 from the line above in place, so that line must stay last
    // before the loop. The twenty-digit value is larger than a signed 64-bit integer can hold.
    for (const char* unreadable : {" 4", "4.0", "4e1", "-", "+", "", "12345678901234567890", "+-4"})
        EXPECT_EQ(noted(unreadable), TarvikServerCredits::Snapshot{-3}) << unreadable;
    TarvikServerCredits::note(nullptr);
    EXPECT_EQ(TarvikServerCredits::cached(), TarvikServerCredits::Snapshot{-3});
    TarvikServerCredits::forget();
    EXPECT_FALSE(TarvikServerCredits::cached());
}

// Uses a separate suite name because GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(ServerCredits, TheLatestNotedBalanceIsWhatTheNextLaunchReads)
{
    TarvikHome home;
    for (const char* value : {"41", "40", "39"}) {
        http::Response response{.status = 200, .headers = {{"X-Tarvik-Credits", value}}};
        TarvikServerCredits::note(&response);
    }
    EXPECT_EQ(TarvikServerCredits::cached(), TarvikServerCredits::Snapshot{39}) << "read back at once, from memory";
    // Without the flush the file might not hold the last value yet, since saving runs in the
    // background.
    BackgroundSaver::shared().flush();
    const auto stored = json::parse(home.read(UserDefaults::standard()->file()));
    EXPECT_EQ(stored.at("tarvik.credits.server"), json::parse(R"({"credits": 39})"));
}

TEST_F(ServerCreditsTest, RefreshReadsTheWalletRow)
{
    EXPECT_FALSE(TarvikServerCredits::refresh(*session)) << "signed out";
    storeSession("ada@example.org");
    EXPECT_EQ(TarvikServerCredits::refresh(*session), TarvikServerCredits::Snapshot{50});
    EXPECT_EQ(TarvikServerCredits::cached(), TarvikServerCredits::Snapshot{50});

    LoopbackServer stand;
    // From here on refresh talks to the stand instead of the fixture's backend. The stand is
    // declared first because the address is taken from it.
    ScopedEnvironment address("TARVIK_BACKEND_URL", stand.url(""));
    const struct {
        int status;
        const char* body;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {200, "[]", 0},
        {200, R"([{"credits":12}])", 12},
        {200, R"([{"credits":null}])", 0},
        {200, "[{}]", 0},
        {200, R"([{"credits":1.5}])", 0},
        {200, R"({"credits":9})", std::nullopt},
        {401, "[]", std::nullopt},
    };
    for (const auto& example : cases) {
        stand.reply("/rest/v1/wallets", {.status = example.status, .body = example.body});
        // Clears the previous round's balance; otherwise the cache check below would find it after
        // a failed read.
        TarvikServerCredits::forget();
        const auto read = TarvikServerCredits::refresh(*session);
        EXPECT_EQ(read ? std::optional(read->credits) : std::nullopt, example.expected) << example.body;
        EXPECT_EQ(TarvikServerCredits::cached().has_value(), example.expected.has_value()) << example.body;
    }
    EXPECT_EQ(stand.requests().back().target, "/rest/v1/wallets?select=credits&limit=1");
}

// The estimate is a product of two weights, and unknown names or labels weigh 1. "opus 5" doesn't
// match because of its case, so the ultra weight alone gives 3; "Opus 5" doubles that to 6.
TEST(CreditCost, EstimateMultipliesModelAndEffort)
{
    const std::string ultra = TarvikL10n::s("model.effort.ultra");
    const std::string max = TarvikL10n::s("model.effort.max");
    EXPECT_EQ(TarvikCreditCost::estimate("Opus 5", ultra), 6);
    EXPECT_EQ(TarvikCreditCost::estimate("Fable 5", max), 4);
    EXPECT_EQ(TarvikCreditCost::estimate("Kimi K3", "Low"), 2);
    EXPECT_EQ(TarvikCreditCost::estimate("opus 5", ultra), 3);
    EXPECT_EQ(TarvikCreditCost::estimate("Other", "Other"), 1);
}

} // namespace tarvik::testing
