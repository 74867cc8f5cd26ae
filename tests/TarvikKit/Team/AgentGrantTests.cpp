/*
 * Follows permissions from an agent's role to the flags it runs with. `TarvikAgentGrant` maps
 * capabilities to denied, approval or allowed; `standard` fills it by role, and `set` changes it
 * under an authority. `TarvikGrantRecord` stores a grant by name and rebuilds it, and
 * `TarvikGrantBridge` reduces it to boolean flags that only an allowed permission can switch on. A
 * small set of unownable capabilities stays denied on each of these paths, and much of the
 * checking is about keeping it so.
 */
#include "TarvikKit/Agent/GrantBridge.hpp"
#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikKit/Team/GrantRecord.hpp"
#include "TarvikKit/Team/PermissionAuthority.hpp"

#include "../KitTesting.hpp"

namespace {

using Capability = TarvikCapability;
using Permission = TarvikPermission;
using Caps = std::vector<Capability>;

// The human authority that the tests pass to `set`. With it in place, a refusal comes from the
// capability and not from who is asking.
const TarvikPermissionAuthority person = TarvikPermissionAuthority::human(tarvik::Date{1});

TEST(AgentGrant, StandardGrantsByRole)
{
    // Rows follow the capability order; columns the roles designer … custom.
    const std::vector<std::pair<Capability, std::array<Permission, 8>>> table{
        {Capability::readFiles,
         {Permission::allowed, Permission::allowed, Permission::allowed, Permission::allowed, Permission::allowed,
          Permission::allowed, Permission::allowed, Permission::allowed}},
        {Capability::writeFiles,
         {Permission::approval, Permission::approval, Permission::allowed, Permission::denied, Permission::approval,
          Permission::denied, Permission::approval, Permission::denied}},
        {Capability::runTests,
         {Permission::allowed, Permission::allowed, Permission::allowed, Permission::allowed, Permission::allowed,
          Permission::allowed, Permission::allowed, Permission::allowed}},
        {Capability::runCommands,
         {Permission::denied, Permission::denied, Permission::approval, Permission::denied, Permission::approval,
          Permission::denied, Permission::denied, Permission::denied}},
        {Capability::browseWeb,
         {Permission::denied, Permission::denied, Permission::denied, Permission::allowed, Permission::denied,
          Permission::approval, Permission::denied, Permission::denied}},
        {Capability::editBrain,
         {Permission::approval, Permission::allowed, Permission::denied, Permission::denied, Permission::denied,
          Permission::denied, Permission::approval, Permission::denied}},
    };
    // The index of a role picks the column, so the table has to follow the order in which the
    // roles are declared. It has eight columns; a new role needs one more, or `permissions[r]`
    // would read past the end of the array.
    const auto roles = tarvik::allCases<TarvikAgentRole>();
    for (std::size_t r = 0; r < roles.size(); ++r) {
        const TarvikAgentGrant grant = TarvikAgentGrant::standard(roles[r]);
        SCOPED_TRACE(tarvik::rawName(roles[r]));
        // A standard grant spells out each capability, denied ones included: six from the table,
        // three that need approval and three that cannot be owned.
        EXPECT_EQ(grant.entries().size(), 12u);
        for (const auto& [capability, permissions] : table)
            EXPECT_EQ(grant.permission(capability), permissions[r]) << tarvik::rawName(capability);
        for (Capability always : {Capability::deploy, Capability::spendCredits, Capability::inviteAgents})
            EXPECT_EQ(grant.permission(always), Permission::approval);
        for (Capability never : unownableCapabilities)
            EXPECT_EQ(grant.permission(never), Permission::denied);
    }

    const auto custom = TarvikAgentGrant::standard(TarvikAgentRole::custom);
    // The lists come in capability order. `requested` holds whatever is not denied, so for this
    // role it is the two allowed capabilities and the three awaiting approval.
    EXPECT_EQ(custom.allowed(), (Caps{Capability::readFiles, Capability::runTests}));
    EXPECT_EQ(custom.needsApproval(), (Caps{Capability::deploy, Capability::spendCredits, Capability::inviteAgents}));
    EXPECT_EQ(custom.requested(), (Caps{Capability::readFiles, Capability::runTests, Capability::deploy,
                                        Capability::spendCredits, Capability::inviteAgents}));
    // `requested` does not tell the two levels apart: writeFiles is allowed for an engineer and
    // runCommands needs approval, yet both are listed alike.
    EXPECT_EQ(TarvikAgentGrant::standard(TarvikAgentRole::engineer).requested(),
              (Caps{Capability::readFiles, Capability::writeFiles, Capability::runTests, Capability::runCommands,
                    Capability::deploy, Capability::spendCredits, Capability::inviteAgents}));
}

TEST(AgentGrant, UnownableCapabilitiesStayDenied)
{
    // The constructor overrides what it is given. accessSecrets is turned to denied and the other
    // two unownable capabilities are added, so two entries become 1 + 3 = 4.
    TarvikAgentGrant grant(
        {{Capability::accessSecrets, Permission::allowed}, {Capability::readFiles, Permission::allowed}});
    EXPECT_EQ(grant.entries().size(), 4u);
    EXPECT_EQ(grant.permission(Capability::accessSecrets), Permission::denied);

    // A refused `set` has to leave no trace, so the whole grant is compared and not just the one
    // permission.
    const TarvikAgentGrant before = grant;
    EXPECT_FALSE(grant.set(Permission::allowed, Capability::deleteProject, person));
    EXPECT_EQ(grant, before);
    EXPECT_TRUE(grant.set(Permission::approval, Capability::browseWeb, person));
    EXPECT_EQ(grant.permission(Capability::browseWeb), Permission::approval);

    // An empty grant still carries its three denied entries. readFiles has no entry at all, and a
    // missing entry reads as denied.
    EXPECT_EQ(TarvikAgentGrant::none().entries().size(), 3u);
    EXPECT_EQ(TarvikAgentGrant::none().permission(Capability::readFiles), Permission::denied);
    EXPECT_TRUE(TarvikAgentGrant::none().requested().empty());
    // Permissions are ordered from denied through approval to allowed, so the declared order of
    // the enum carries meaning.
    EXPECT_LT(Permission::denied, Permission::approval);
    EXPECT_GE(Permission::allowed, Permission::approval);
}

TEST(GrantRecord, StoresAllTwelveAndRebuildsSkippingUnknownNames)
{
    // A record writes out all capabilities, absent ones as denied. The rebuilt grant therefore has
    // 12 entries instead of 3 and differs from `none()`, even though both deny everything:
    // equality compares entries, not their effect.
    const TarvikGrantRecord record("scout", TarvikAgentGrant::none());
    EXPECT_EQ(record.entries.size(), 12u);
    const TarvikAgentGrant rebuilt = record.grant();
    EXPECT_EQ(rebuilt.entries().size(), 12u);
    EXPECT_NE(rebuilt, TarvikAgentGrant::none());

    // Each entry falls away for its own reason: deleteProject cannot be owned, "sure" is no
    // permission and "teleport" is no capability. Reading does not fail, and what is left is only
    // the denied entries of an empty grant.
    const auto hostile = kit::read<TarvikGrantRecord>(
        R"({"agentID":"x","entries":{"deleteProject":"allowed","readFiles":"sure","teleport":"allowed"}})");
    EXPECT_EQ(hostile.grant(), TarvikAgentGrant::none());

    const TarvikGrantRecord engineer("eng", TarvikAgentGrant::standard(TarvikAgentRole::engineer));
    EXPECT_EQ(kit::write(engineer)["entries"]["writeFiles"], "allowed");
    EXPECT_EQ(kit::roundTrip(engineer), engineer);
    // Leniency covers names only. A missing agentID or entries of the wrong shape are still
    // errors, reported with their path.
    EXPECT_EQ(kit::readFailure<TarvikGrantRecord>(R"({"entries":{}})").path, "agentID");
    EXPECT_EQ(kit::readFailure<TarvikGrantRecord>(R"({"agentID":"x","entries":[]})").path, "entries");
}

TEST(GrantBridge, OnlyAllowedPermissionsBecomeFlags)
{
    const auto bridge = [](TarvikAgentGrant::Entries entries) {
        return TarvikGrantBridge::capabilities(TarvikAgentGrant(std::move(entries)));
    };
    // Flags are coarser than capabilities. Running tests needs commands, so it switches on
    // `runCommands`, and the next check shows writing files bringing `git` along.
    EXPECT_EQ(bridge({{Capability::runTests, Permission::allowed}}), TarvikCapabilityGrant{.runCommands = true});
    // The extra parentheses are needed because the preprocessor does not group by braces: the
    // comma between the two fields would otherwise split the macro's arguments.
    EXPECT_EQ(bridge({{Capability::writeFiles, Permission::allowed}}),
              (TarvikCapabilityGrant{.writeFiles = true, .git = true}));
    EXPECT_EQ(bridge({{Capability::readFiles, Permission::approval}}), TarvikCapabilityGrant{});
    // accessSecrets is asked for as allowed, but the grant has already turned it to denied, so the
    // bridge sets `network` alone.
    EXPECT_EQ(bridge({{Capability::browseWeb, Permission::allowed}, {Capability::accessSecrets, Permission::allowed}}),
              TarvikCapabilityGrant{.network = true});
    EXPECT_EQ(TarvikGrantBridge::capabilities(TarvikAgentGrant::none()), TarvikCapabilityGrant{});

    // Asks for every capability. `set` refuses the unownable ones and its result is ignored on
    // purpose, leaving the widest grant possible. Even that must not switch on the three flags
    // below.
    TarvikAgentGrant everything;
    for (Capability c : tarvik::allCases<Capability>())
        everything.set(Permission::allowed, c, person);
    const TarvikCapabilityGrant most = TarvikGrantBridge::capabilities(everything);
    EXPECT_FALSE(most.deleteFiles);
    EXPECT_FALSE(most.installPackages);
    EXPECT_FALSE(most.secrets);

    // deploy is given first but comes out second: the result follows capability order, not the
    // order of the entries.
    EXPECT_EQ(TarvikGrantBridge::awaitingApproval(TarvikAgentGrant(
                  {{Capability::deploy, Permission::approval}, {Capability::readFiles, Permission::approval}})),
              (Caps{Capability::readFiles, Capability::deploy}));
}

} // namespace
