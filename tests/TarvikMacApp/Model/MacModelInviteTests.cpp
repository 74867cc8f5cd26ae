#include "ComputerTesting.hpp"
#include "TarvikUI/Connectors/Keychain.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"
#include "TarvikUI/Supabase/SupabaseConfig.hpp"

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
    std::optional<std::pair<std::string, bool>> made;
    ada->model->makeInviteLink([&](const std::string& link, bool registered) { made = {link, registered}; });
    for (int round = 0; round < 100 && !made; ++round)
        ada->queue.waitAndDrain(std::chrono::milliseconds(200));
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->second);
    // The backend is on this computer, so the link points at it, and it serves the page.
    ASSERT_TRUE(made->first.starts_with(TarvikSupabaseConfig::projectURL() + "/invite/")) << made->first;
    EXPECT_EQ(call("GET", made->first.substr(TarvikSupabaseConfig::projectURL().size())).status, 200);
    const std::string code = made->first.substr(made->first.size() - 6);

    EXPECT_EQ(redeemed(*ada, made->first), TarvikL10n::s("invite.redeem.own"));
    auto bob = signedInModel("bob@example.com");
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/" + code), TarvikL10n::s("invite.redeem.ok", {5}));
    EXPECT_EQ(redeemed(*bob, made->first), TarvikL10n::s("invite.redeem.used"));
    EXPECT_EQ(redeemed(*bob, "viruviredaro://invite/ZZZ999"), TarvikL10n::s("invite.redeem.invalid"));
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
