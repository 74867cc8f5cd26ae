#include "TarvikKit/Agent/GrantBridge.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/GrantRecord.hpp"

#include "../KitTesting.hpp"

namespace {

using C = TarvikCapability;
using P = TarvikPermission;
using Caps = std::vector<C>;

const TarvikPermissionAuthority person = TarvikPermissionAuthority::human(tarvik::Date{1});

TEST(AgentGrant, StandardGrantsByRole)
{
    // Rows follow the capability order; columns the roles designer … custom.
    const std::vector<std::pair<C, std::array<P, 8>>> table{
        {C::readFiles,
         {P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed}},
        {C::writeFiles,
         {P::approval, P::approval, P::allowed, P::denied, P::approval, P::denied, P::approval, P::denied}},
        {C::runTests, {P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed, P::allowed}},
        {C::runCommands, {P::denied, P::denied, P::approval, P::denied, P::approval, P::denied, P::denied, P::denied}},
        {C::browseWeb, {P::denied, P::denied, P::denied, P::allowed, P::denied, P::approval, P::denied, P::denied}},
        {C::editBrain, {P::approval, P::allowed, P::denied, P::denied, P::denied, P::denied, P::approval, P::denied}},
    };
    const auto roles = tarvik::allCases<TarvikAgentRole>();
    for (std::size_t r = 0; r < roles.size(); ++r) {
        const TarvikAgentGrant grant = TarvikAgentGrant::standard(roles[r]);
        SCOPED_TRACE(tarvik::rawName(roles[r]));
        EXPECT_EQ(grant.entries().size(), 12u);
        for (const auto& [capability, permissions] : table)
            EXPECT_EQ(grant.permission(capability), permissions[r]) << tarvik::rawName(capability);
        for (C always : {C::deploy, C::spendCredits, C::inviteAgents})
            EXPECT_EQ(grant.permission(always), P::approval);
        for (C never : unownableCapabilities)
            EXPECT_EQ(grant.permission(never), P::denied);
    }

    const auto custom = TarvikAgentGrant::standard(TarvikAgentRole::custom);
    EXPECT_EQ(custom.allowed(), (Caps{C::readFiles, C::runTests}));
    EXPECT_EQ(custom.needsApproval(), (Caps{C::deploy, C::spendCredits, C::inviteAgents}));
    EXPECT_EQ(custom.requested(), (Caps{C::readFiles, C::runTests, C::deploy, C::spendCredits, C::inviteAgents}));
    EXPECT_EQ(
        TarvikAgentGrant::standard(TarvikAgentRole::engineer).requested(),
        (Caps{C::readFiles, C::writeFiles, C::runTests, C::runCommands, C::deploy, C::spendCredits, C::inviteAgents}));
}

TEST(AgentGrant, UnownableCapabilitiesStayDenied)
{
    TarvikAgentGrant grant({{C::accessSecrets, P::allowed}, {C::readFiles, P::allowed}});
    EXPECT_EQ(grant.entries().size(), 4u);
    EXPECT_EQ(grant.permission(C::accessSecrets), P::denied);

    const TarvikAgentGrant before = grant;
    EXPECT_FALSE(grant.set(P::allowed, C::deleteProject, person));
    EXPECT_EQ(grant, before);
    EXPECT_TRUE(grant.set(P::approval, C::browseWeb, person));
    EXPECT_EQ(grant.permission(C::browseWeb), P::approval);

    EXPECT_EQ(TarvikAgentGrant::none().entries().size(), 3u);
    EXPECT_EQ(TarvikAgentGrant::none().permission(C::readFiles), P::denied);
    EXPECT_TRUE(TarvikAgentGrant::none().requested().empty());
    EXPECT_LT(P::denied, P::approval);
    EXPECT_GE(P::allowed, P::approval);
}

TEST(GrantRecord, StoresAllTwelveAndRebuildsSkippingUnknownNames)
{
    const TarvikGrantRecord record("scout", TarvikAgentGrant::none());
    EXPECT_EQ(record.entries.size(), 12u);
    const TarvikAgentGrant rebuilt = record.grant();
    EXPECT_EQ(rebuilt.entries().size(), 12u);
    EXPECT_NE(rebuilt, TarvikAgentGrant::none());

    const auto hostile = kit::read<TarvikGrantRecord>(
        R"({"agentID":"x","entries":{"deleteProject":"allowed","readFiles":"sure","teleport":"allowed"}})");
    EXPECT_EQ(hostile.grant(), TarvikAgentGrant::none());

    const TarvikGrantRecord engineer("eng", TarvikAgentGrant::standard(TarvikAgentRole::engineer));
    EXPECT_EQ(kit::write(engineer)["entries"]["writeFiles"], "allowed");
    EXPECT_EQ(kit::roundTrip(engineer), engineer);
    EXPECT_EQ(kit::readFailure<TarvikGrantRecord>(R"({"entries":{}})").path, "agentID");
    EXPECT_EQ(kit::readFailure<TarvikGrantRecord>(R"({"agentID":"x","entries":[]})").path, "entries");
}

TEST(GrantBridge, OnlyAllowedPermissionsBecomeFlags)
{
    const auto bridge = [](TarvikAgentGrant::Entries entries) {
        return TarvikGrantBridge::capabilities(TarvikAgentGrant(std::move(entries)));
    };
    EXPECT_EQ(bridge({{C::runTests, P::allowed}}), TarvikCapabilityGrant{.runCommands = true});
    EXPECT_EQ(bridge({{C::writeFiles, P::allowed}}), (TarvikCapabilityGrant{.writeFiles = true, .git = true}));
    EXPECT_EQ(bridge({{C::readFiles, P::approval}}), TarvikCapabilityGrant{});
    EXPECT_EQ(bridge({{C::browseWeb, P::allowed}, {C::accessSecrets, P::allowed}}),
              TarvikCapabilityGrant{.network = true});
    EXPECT_EQ(TarvikGrantBridge::capabilities(TarvikAgentGrant::none()), TarvikCapabilityGrant{});

    TarvikAgentGrant everything;
    for (C c : tarvik::allCases<C>())
        everything.set(P::allowed, c, person);
    const TarvikCapabilityGrant most = TarvikGrantBridge::capabilities(everything);
    EXPECT_FALSE(most.deleteFiles);
    EXPECT_FALSE(most.installPackages);
    EXPECT_FALSE(most.secrets);

    EXPECT_EQ(
        TarvikGrantBridge::awaitingApproval(TarvikAgentGrant({{C::deploy, P::approval}, {C::readFiles, P::approval}})),
        (Caps{C::readFiles, C::deploy}));
}

} // namespace
