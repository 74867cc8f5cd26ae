/*
 * Drives the invite function over HTTP against a backend that the fixture starts afresh with 25
 * credits per invite. Two signed-in accounts, one issuing and one redeeming, send their requests
 * through shared helpers, and the assertions check status codes, JSON results and the resulting
 * credit entries. Time-based limits are tested by advancing the fixture's clock, after which the
 * accounts must sign in again before their tokens are used.
 */
#include "BackendSupport/BackendFixture.hpp"

namespace tarvik::testing {
namespace {

class InviteTest : public BackendFixture {
protected:
    void SetUp() override
    {
        start([](backend::BackendOptions& options) { options.inviteCredits = 25; });
        ada = signIn("ada@example.com");
        bob = signIn("bob@example.com");
    }

    http::Response invite(const std::string& verb, const std::string& code, const SignedIn& user)
    {
        return post("/functions/v1/invite", {{"verb", verb}, {"code", code}}, user.access);
    }
    // Refusals such as ownCode or alreadyUsed also arrive with status 200, so callers must compare
    // the result field; only a request that was not processed, such as a rate-limited one, has
    // another status.
    json::Value redeemed(const std::string& code, const SignedIn& user)
    {
        const auto answer = invite("redeem", code, user);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }

    SignedIn ada;
    SignedIn bob;
};

TEST_F(InviteTest, ACodeIsIssuedOnceAndRedeemedOnceByAnotherPersonForTheConfiguredCredits)
{
    EXPECT_EQ(invite("issue", "ABC234", ada).status, 201);
    EXPECT_EQ(invite("issue", "ABC234", bob).status, 409);
    // Besides wrong lengths and lowercase, these cover 0 and I, which the code alphabet leaves
    // out, and markup characters.
    for (const char* malformed : {"", "ABC23", "ABC2345", "abc234", "ABC230", "ABCDEI", "AB<>EF"})
        EXPECT_EQ(invite("issue", malformed, ada).status, 400) << malformed;

    EXPECT_EQ(redeemed("ABC234", ada), json::Value({{"result", "ownCode"}}));
    EXPECT_EQ(redeemed("ZZZ999", bob), json::Value({{"result", "invalid"}}));
    EXPECT_EQ(redeemed("not a code", bob), json::Value({{"result", "invalid"}}));
    EXPECT_EQ(redeemed("ABC234", bob), json::Value({{"result", "ok"}, {"credits", 25}}));
    EXPECT_EQ(redeemed("ABC234", bob), json::Value({{"result", "alreadyUsed"}}));
    // Ownership is decided before use: the issuer still gets ownCode although the code is now
    // spent.
    EXPECT_EQ(redeemed("ABC234", ada), json::Value({{"result", "ownCode"}}));

    // The query names no account, so the access token alone decides whose rows come back. Bob's
    // single entry also shows that his repeated redemption paid nothing.
    const auto entries = call("GET", "/rest/v1/credit_entries?select=delta,reason", {}, bob.access);
    EXPECT_EQ(json::parse(entries.body), json::parse(R"([{"delta":25,"reason":"invite"}])"));
    EXPECT_EQ(json::parse(call("GET", "/rest/v1/credit_entries?select=delta", {}, ada.access).body),
              json::Value::array());
}

TEST_F(InviteTest, IssuingAndRedeemingAreLimitedPerAccount)
{
    // Codes from a fixed list: the 51st of a day is refused, and a day later there is room again.
    const auto code = [](int index) {
        // The 32 symbols act as base-32 digits for the last two places: index 50 gives 50 / 32 = 1
        // and 50 % 32 = 18, hence ZZZZBU.
        const std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        return "ZZZZ" + std::string(1, alphabet[index / 32]) + std::string(1, alphabet[index % 32]);
    };
    for (int index = 0; index < 50; ++index)
        ASSERT_EQ(invite("issue", code(index), ada).status, 201) << index;
    EXPECT_EQ(invite("issue", code(50), ada).status, 429);
    // Bob's 201 shows that the limit is per account and that Ada's refused attempt did not claim
    // the code.
    EXPECT_EQ(invite("issue", code(50), bob).status, 201);
    clock.advance(86'401);
    // Tokens last an hour, so both sign in again after each wait.
    ada = signIn("ada@example.com");
    bob = signIn("bob@example.com");
    EXPECT_EQ(invite("issue", code(51), ada).status, 201);

    // Twenty guesses an hour, right or wrong; the 21st is refused even for a real code.
    for (int index = 0; index < 20; ++index)
        ASSERT_EQ(invite("redeem", "QQQQQ" + std::string(1, "23456789ABCDEFGHJKLMNPQRSTUVWXYZ"[index]), bob).status,
                  200);
    EXPECT_EQ(invite("redeem", code(0), bob).status, 429);
    clock.advance(3'601);
    bob = signIn("bob@example.com");
    // The 429 above left the code unspent, so it still pays out once the hour has passed.
    EXPECT_EQ(redeemed(code(0), bob), json::Value({{"result", "ok"}, {"credits", 25}}));
}

TEST_F(InviteTest, TheFunctionNeedsATokenAndAKnownVerb)
{
    EXPECT_EQ(post("/functions/v1/invite", {{"verb", "issue"}, {"code", "ABC234"}}).status, 401);
    EXPECT_EQ(post("/functions/v1/invite", {{"verb", "issue"}, {"code", "ABC234"}}, "not.a.token").status, 401);
    EXPECT_EQ(post("/functions/v1/invite", {{"verb", "steal"}, {"code", "ABC234"}}, ada.access).status, 400);
    EXPECT_EQ(post("/functions/v1/invite", json::Value::array(), ada.access).status, 400);
    EXPECT_EQ(call("POST", "/functions/v1/invite", "{", ada.access).status, 400);
}

TEST_F(InviteTest, TheLinkPageHandsOnlyAWellFormedCodeToTheApplication)
{
    const auto page = call("GET", "/invite/ABC234");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("href=\"viruviredaro://invite/ABC234\""), std::string::npos) << page.body;
    // The second path decodes to a quote and a script tag, which must not be echoed in the
    // refusal.
    for (const char* path : {"/invite/abc234", "/invite/%22%3E%3Cscript%3E", "/invite/ABC234%22", "/invite/"}) {
        const auto refused = call("GET", path);
        EXPECT_EQ(refused.status, 404) << path;
        EXPECT_EQ(refused.body.find("<script"), std::string::npos) << path;
        EXPECT_EQ(refused.body.find("viruviredaro://"), std::string::npos) << path;
    }
}

} // namespace
} // namespace tarvik::testing
