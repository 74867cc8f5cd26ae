/*
 * Checks that the Stripe connector sorts keys by prefix before sending anything, and that it tests
 * an accepted key with an empty POST to /v1/tokens. The first test ends with no request recorded;
 * the second sets replies for that path and checks the item or error made from each.
 */
#include "TarvikUI/Connectors/StripeConnector.hpp"

#include "ServiceFixture.hpp"

using Kind = TarvikConnectorError::Kind;

class StripeConnectorTest : public tarvik::testing::ServiceFixture {
protected:
    StripeConnectorTest() : ServiceFixture(TarvikConnectorKind::stripe) {}
    TarvikStripeConnector stripe;
};

TEST_F(StripeConnectorTest, OnlyAPublishableKeyIsEverSent)
{
    EXPECT_EQ(stripe.fetch("anything"), TarvikL10n::s("stripe.publishable.note"));
    EXPECT_EQ(errorKind([&] { stripe.search(""); }), Kind::notConnected);
    // Prefixes are matched with their case: PK_live_abc is turned away as not publishable, with
    // the same text as a made-up key, while sk_ and rk_ keys get the secret-key text.
    const struct {
        const char* key;
        const char* text;
    } refused[] = {{"sk_live_abc", "stripe.secret.refused"},
                   {"rk_test_abc", "stripe.secret.refused"},
                   {"PK_live_abc", "stripe.notpublishable"},
                   {"made-up-key", "stripe.notpublishable"}};
    for (const auto& c : refused) {
        storeKey(c.key);
        EXPECT_TRUE(stripe.isConnected());
        EXPECT_EQ(failure([&] { stripe.search(""); }), TarvikL10n::s(c.text)) << c.key;
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(StripeConnectorTest, TheAnswerToAnEmptyTokenRequestSaysWhetherTheKeyGotIn)
{
    // A 400 about missing parameters counts as success, since the service got past the key to look
    // at the request.
    const auto missingParameters = json(
        R"({"error": {"type": "invalid_request_error", "message": "You must supply either a card."}})", 400);
    server.reply("/v1/tokens", missingParameters);
    storeKey("pk_live_abc");
    EXPECT_EQ(stripe.search("ignored"), (std::vector<TarvikConnectorItem>{{"stripe", TarvikL10n::s("stripe.mode.live"),
                                                                           TarvikL10n::s("stripe.publishable.note"),
                                                                           TarvikConnectorKind::stripe}}));
    storeKey("pk_test_abc");
    EXPECT_EQ(stripe.search("").front().title, TarvikL10n::s("stripe.mode.test"));
    const auto request = server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Authorization"), "Bearer pk_test_abc");
    EXPECT_EQ(request.body, "");

    // Status 401 means a refused key although its error type equals that of the accepted 400. For
    // the other statuses the service's message is the description, HTTP 503 stands in where the
    // body is not JSON, and the stored key pk_test_abc is replaced by … in the 403 message.
    const FailureCase refused[] = {
        {401, R"({"error": {"type": "invalid_request_error", "message": "Invalid API Key provided: pk_test_abc"}})",
         Kind::unauthorised, ""},
        {429, R"({"error": {"type": "rate_limit_error", "message": "Too many requests."}})", Kind::failed,
         "Too many requests."},
        {500, R"({"error": {"type": "api_error", "message": "Something went wrong on Stripe's end."}})", Kind::failed,
         "Something went wrong on Stripe's end."},
        {503, "upstream down", Kind::failed, "HTTP 503"},
        {403, R"({"error": {"type": "invalid_request_error", "message": "Key pk_test_abc is blocked"}})", Kind::failed,
         "Key … is blocked"},
    };
    for (const auto& c : refused)
        expectFailure("/v1/tokens", c, [&] { stripe.search(""); });
}
