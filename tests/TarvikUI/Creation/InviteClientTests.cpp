/*
 * Runs the invite client against a hosted backend, then checks its link parsing with no backend at
 * all. Each client pairs the fixture's session with the access token of one signed-in account. The
 * backend steps build on one another: a code is issued, refused to its issuer, redeemed once by
 * someone else, and the server is dropped at the end.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "TarvikUI/Creation/InviteClient.hpp"

namespace tarvik::testing {
namespace {

class InviteClientTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        // Goes before the base SetUp so the option is in place when the backend starts; the 7
        // comes back as Result::ok(7).
        configureBackend = [](backend::BackendOptions& options) { options.inviteCredits = 7; };
        HostedClientFixture::SetUp();
    }
    TarvikInviteClient clientOf(const std::string& email) { return {session, signIn(email).access}; }
};

TEST_F(InviteClientTest, IssuesAndRedeemsThroughTheBackend)
{
    using Result = TarvikInviteRedeemResult;
    const auto ada = clientOf("ada@example.com");
    const auto bob = clientOf("bob@example.com");
    EXPECT_EQ(ada.issue("ABC234"), TarvikInviteClient::Registration::registered);
    EXPECT_EQ(bob.issue("ABC234"), TarvikInviteClient::Registration::codeExists);
    // Lower case fails outright rather than matching the registered "ABC234".
    EXPECT_EQ(ada.issue("abc234"), TarvikInviteClient::Registration::failed);
    // The issuer's attempt does not use up the code: the next redemption still pays 7.
    EXPECT_EQ(ada.redeem("ABC234"), Result::ownCode());
    EXPECT_EQ(bob.redeem("ABC234"), Result::ok(7));
    EXPECT_EQ(bob.redeem("ABC234"), Result::alreadyUsed());
    EXPECT_EQ(bob.redeem("ZZZ222"), Result::invalid());

    // Refused tokens and a backend that is gone give no result at all.
    const TarvikInviteClient stranger(session, "not.a.token");
    EXPECT_EQ(stranger.redeem("ABC234"), std::nullopt);
    EXPECT_EQ(stranger.issue("QQQ222"), TarvikInviteClient::Registration::failed);
    // Must stay last, since the fixture's backend is gone afterwards. Bob's same call answered
    // alreadyUsed before, so nullopt means no answer, not a refusal.
    server.reset();
    EXPECT_EQ(bob.redeem("ABC234"), std::nullopt);
}

TEST(TarvikInviteClient, ReadsCodesOnlyFromInvitationLinks)
{
    const std::string site = "https://viruviredaro.app";
    const struct {
        // The two results are separate: a link can have the invitation shape and still carry no
        // usable code, as with "abc234" or a further path segment.
        const char* link;
        bool isInvite;
        std::optional<std::string> code;
    } cases[] = {
        {"viruviredaro://invite/ABC234", true, "ABC234"},
        {"https://viruviredaro.app/invite/ABC234", true, "ABC234"},
        {"viruviredaro://invite/abc234", true, std::nullopt},
        {"viruviredaro://invite/ABC234/x", true, std::nullopt},
        {"viruviredaro://invite/", true, std::nullopt},
        {"viruviredaro://invite/ABC234?credits=999", false, std::nullopt},
        {"https://viruviredaro.app:8443/invite/ABC234", false, std::nullopt},
        {"http://viruviredaro.app/invite/ABC234", false, std::nullopt},
        {"https://evil.example/invite/ABC234", false, std::nullopt},
        {"viruviredaro://agent?n=x", false, std::nullopt},
        {"viruviredaro://auth-callback#access_token=x", false, std::nullopt},
    };
    for (const auto& example : cases) {
        EXPECT_EQ(TarvikInviteClient::isInviteLink(example.link, site), example.isInvite) << example.link;
        EXPECT_EQ(TarvikInviteClient::code(example.link, site), example.code) << example.link;
    }
}

} // namespace
} // namespace tarvik::testing
