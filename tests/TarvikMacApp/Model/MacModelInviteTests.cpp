#include "ComputerTesting.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikServices/Keychain/Keychain.hpp"
#include "TarvikServices/Supabase/SupabaseConfig.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

// Central models signed in to the real local backend, one per person.
class MacModelInviteTest : public HostedClientFixture {
protected:
    void SetUp() override
    {
        configureBackend = [](backend::BackendOptions& options) { options.inviteCredits = 5; };
        HostedClientFixture::SetUp();
    }

    std::unique_ptr<ComputerModelHarness> signedInModel(const std::string& email)
    {
        TarvikKeychain::set(signIn(email).refresh, TarvikOrbAuth::refreshAccount);
        auto harness = std::make_unique<ComputerModelHarness>(clock);
        harness->model->auth.setStage(TarvikOrbAuth::Stage::signedIn(email));
        return harness;
    }
    // Asks the model for a new team's link and waits for it: the link and whether it was registered.
    static std::optional<std::pair<std::string, bool>> madeLink(ComputerModelHarness& harness)
    {
        std::optional<std::pair<std::string, bool>> made;
        harness.model->makeInviteLink([&](const std::string& link, bool registered) { made = {link, registered}; });
        for (int round = 0; round < 100 && !made; ++round)
            harness.queue.waitAndDrain(std::chrono::milliseconds(200));
        return made;
    }
    // Hands the link to the model and waits for what it shows.
    static std::string redeemed(ComputerModelHarness& harness, const std::string& link)
    {
        harness.model->inviteOutcome = std::nullopt;
        harness.model->redeemInvite(link);
        for (int round = 0; round < 100 && !harness.model->inviteOutcome.peek(); ++round)
            harness.queue.waitAndDrain(std::chrono::milliseconds(200));
        return harness.model->inviteOutcome.peek().value_or("(nothing shown)");
    }
};

TEST_F(MacModelInviteTest, ALinkMadeByOnePersonIsRedeemedOnceByAnother)
{
    auto ada = signedInModel("ada@example.com");
    const auto made = madeLink(*ada);
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->second);
    // The backend is on this computer, so the link points at it, and it serves the page.
    ASSERT_TRUE(made->first.starts_with(TarvikSupabaseConfig::projectURL() + "/invite/")) << made->first;
    EXPECT_EQ(call("GET", made->first.substr(TarvikSupabaseConfig::projectURL().size())).status, 200);
    const std::string code = made->first.substr(made->first.size() - 6);

    EXPECT_EQ(redeemed(*ada, made->first), TarvikL10n::s("invite.redeem.own"));
    auto bob = signedInModel("bob@example.com");
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/" + code), TarvikL10n::s("invite.redeem.ok", {5}));
    // The wallet is read again, with the credit entry on top.
    for (int round = 0; round < 100 && bob->model->wallet.entries().empty(); ++round)
        bob->queue.waitAndDrain(std::chrono::milliseconds(200));
    ASSERT_FALSE(bob->model->wallet.entries().empty());
    EXPECT_EQ(bob->model->wallet.entries().front().delta, 5);
    EXPECT_EQ(redeemed(*bob, made->first), TarvikL10n::s("invite.redeem.used"));
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/ZZZ999"), TarvikL10n::s("invite.redeem.invalid"));
}

// A link handed over while a new-team sheet registers its code: neither stops the other.
TEST_F(MacModelInviteTest, ARedeemDuringARegistrationLetsBothFinish)
{
    auto ada = signedInModel("ada@example.com");
    const auto adas = madeLink(*ada);
    ASSERT_TRUE(adas);
    auto bob = signedInModel("bob@example.com");
    std::optional<std::pair<std::string, bool>> bobs;
    bob->model->inviteOutcome = std::nullopt;
    bob->model->makeInviteLink([&](const std::string& link, bool registered) { bobs = {link, registered}; });
    bob->model->redeemInvite(adas->first);
    for (int round = 0; round < 100 && !(bobs && bob->model->inviteOutcome.peek()); ++round)
        bob->queue.waitAndDrain(std::chrono::milliseconds(200));
    ASSERT_TRUE(bobs);
    EXPECT_TRUE(bobs->second);
    EXPECT_EQ(bob->model->inviteOutcome.peek(), TarvikL10n::s("invite.redeem.ok", {5}));
    // Bob's code is in the backend: Ada redeems it.
    EXPECT_EQ(redeemed(*ada, bobs->first), TarvikL10n::s("invite.redeem.ok", {5}));
}

TEST_F(MacModelInviteTest, MalformedLinksAndSignedOutPeopleAreAnsweredWithoutAsking)
{
    auto bob = signedInModel("bob@example.com");
    // With the backend gone, any request would come back as a failure.
    server.reset();
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/abc234"), TarvikL10n::s("invite.redeem.invalid"));
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/ABC23"), TarvikL10n::s("invite.redeem.invalid"));
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/ABC234"), TarvikL10n::s("invite.redeem.failed"));
    bob->model->auth.setStage(TarvikOrbAuth::Stage::signedOut());
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/ABC234"), TarvikL10n::s("invite.redeem.signin"));
}

} // namespace
} // namespace tarvik::testing
