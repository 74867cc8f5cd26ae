/*
 * Checks how a request for a missing specialist becomes a decision to do nothing, ask for clarity,
 * delegate, refuse or create, and how the resulting record is stored. Each decision test builds a
 * spawn context, changes the fields it cares about and compares the whole decision or its parts
 * with exact text, so a changed message fails here as well as a changed rule. The helpers return
 * fresh values, so no state passes between tests. The grant and name rules are also called
 * directly, apart from the decision that normally uses them.
 */
#include "TarvikKit/Spawning/DynamicAgentRecord.hpp"
#include "TarvikKit/Spawning/DynamicAgents.hpp"
#include "TarvikKit/Spawning/SpawnContext.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using Decision = TarvikSpawnDecision;
using Grant = TarvikCapabilityGrant;

// Too loose to justify a "data migration" specialist, which comes back as unclear, yet "iOS" gets
// past the clarity check with this same text. Tests that want to reach the budget or creation step
// with a vague request therefore ask for "iOS".
const char* const vague = "please help with this";

// Starts with an empty registry, no parent and zero counts, so under the standard budget nothing
// is refused until a test raises a field.
TarvikSpawnContext context(TarvikSpawnBudget budget = TarvikSpawnBudget::standard())
{
    // The values are matched to fields by position, so a field added or moved in the context type
    // must be followed here.
    return {{}, 0, 0, std::nullopt, Grant::builder(), 0, {"anthropic", "claude-haiku", std::nullopt, false}, budget};
}

TarvikAgentInstance agentAtDepth(std::int64_t depth)
{
    return TarvikAgentInstance(tarvik::Uuid::random(), "lead", std::nullopt, std::nullopt, depth);
}

// The capability is capitalised while the test asks for "security", so a match shows that the
// registry lookup ignores case.
TarvikAgentDefinition auditor()
{
    TarvikAgentDefinition definition;
    definition.id = "security-auditor";
    definition.name = "Security Auditor";
    definition.capabilities = {"Security"};
    return definition;
}

TEST(DynamicAgents, DecisionsComeInTheirFixedOrder)
{
    // With a zero budget, a parent at depth 5 and a registered auditor, several outcomes would
    // apply at once. Whichever one is returned shows which check ran first.
    auto exhausted = context({0, 0, 0, 0});
    exhausted.parent = agentAtDepth(5);
    exhausted.registry.emplace("security-auditor", auditor());

    // A blank name ends the decision before anything else is looked at; spaces and newlines count
    // as blank.
    EXPECT_EQ(TarvikDynamicAgents::decide(vague, " \n ", false, exhausted),
              Decision::notNeeded("nothing was named as missing"));
    // An existing agent that covers the need wins even though the flag says the current agents can
    // finish the work and the budget is used up.
    EXPECT_EQ(TarvikDynamicAgents::decide(vague, "security", true, exhausted),
              Decision::delegate("security-auditor", "Security Auditor already covers security"));
    // The flag is the third argument. Set to true, it ends the decision before clarity is judged;
    // the next call differs only in that flag and gets the unclear answer instead.
    EXPECT_EQ(TarvikDynamicAgents::decide(vague, "data migration", true, exhausted),
              Decision::notNeeded("the agents already working can finish this without a data migration specialist"));
    EXPECT_EQ(TarvikDynamicAgents::decide(vague, "data migration", false, exhausted),
              Decision::unclear("the request does not say clearly enough what kind of specialist this needs"));
    // The message gives the budget's limit, 0, and not the parent's real depth of 5.
    EXPECT_EQ(TarvikDynamicAgents::decide(vague, "iOS", false, exhausted),
              Decision::refused("agents are already 0 deep; going further would make this impossible to follow"));
    auto created = TarvikDynamicAgents::decide(vague, "iOS", false, context());
    EXPECT_EQ(created.kind(), Decision::Kind::create);
    EXPECT_EQ(created.because(), "this task needs iOS, and nobody on the team covers it");
}

TEST(DynamicAgents, BudgetReportsTheFirstExhaustedLimit)
{
    // The budget's four numbers are depth, live agents, children of one parent and new
    // definitions, in that order.
    struct Case {
        std::optional<std::int64_t> parentDepth;
        std::int64_t live, children, invented;
        TarvikSpawnBudget budget;
        std::optional<std::string> refusal;
    };
    const auto standard = TarvikSpawnBudget::standard();
    const std::string tooDeep = "agents are already 2 deep; going further would make this impossible to follow";
    // A limit is reached when the count equals it: a parent at depth 1 passes under a limit of 2,
    // and one at depth 2 is refused. INT64_MAX must be refused too, so the depth comparison must
    // not overflow by adding one first. Without a parent, depth is not checked, which is why a
    // limit of -5 passes. When several limits are exceeded, depth is reported before live agents,
    // and live agents before the rest.
    for (const auto& c : std::vector<Case>{
             {1, 7, 2, 1, standard, std::nullopt},
             {std::nullopt, 0, 0, 0, {-5, 8, 3, 2}, std::nullopt},
             {2, 0, 0, 0, standard, tooDeep},
             {INT64_MAX, 0, 0, 0, standard, tooDeep},
             {std::nullopt, 8, 0, 0, standard, "8 agents are already working on this"},
             {std::nullopt, 0, 3, 0, standard, "this agent has already created 3 helpers"},
             {std::nullopt, 0, 0, 2, standard,
              "ViruviRedaro has already invented 2 new specialists for this piece of work"},
             {2, 9, 9, 9, standard, tooDeep},
             {0, 9, 9, 9, standard, "8 agents are already working on this"},
             {std::nullopt, 0, 0, 0, {2, -1, 3, 2}, "-1 agents are already working on this"},
         }) {
        auto ctx = context(c.budget);
        if (c.parentDepth)
            ctx.parent = agentAtDepth(*c.parentDepth);
        ctx.liveAgents = c.live;
        ctx.parentChildren = c.children;
        ctx.newDefinitions = c.invented;
        EXPECT_EQ(TarvikDynamicAgents::budgetRefusal(ctx), c.refusal);
    }
}

TEST(DynamicAgents, CreatedDefinitionIsNarrowedToItsParent)
{
    auto ctx = context();
    // The parent has git but cannot run commands. The specialist asks for read, write and run, so
    // the overlap is read and write; git is not handed down because it was not asked for.
    ctx.parentGrant = {.readFiles = true, .writeFiles = true, .network = false, .git = true};
    const auto request = "We need someone to audit the auth permissions for vulnerabilities";
    auto decision = TarvikDynamicAgents::decide(request, "threat modelling", false, ctx);
    // Stops the test here if nothing was created, since the next line dereferences the result.
    ASSERT_TRUE(decision.creates());
    const auto& definition = *decision.creates();
    // The middle part matches the role, which is drawn from the request's talk of auditing and
    // permissions, as "threat modelling" itself names no such role.
    const std::string prefix = "dynamic.security.";
    ASSERT_TRUE(definition.id.starts_with(prefix)) << definition.id;
    const auto suffix = definition.id.substr(prefix.size());
    EXPECT_EQ(suffix.size(), 8u);
    // Only digits and capital A to F are accepted, so a lower-case hexadecimal suffix would fail.
    EXPECT_TRUE(std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return std::isdigit(c) || (c >= 'A' && c <= 'F');
    })) << definition.id;
    EXPECT_EQ(definition.name, "Threat Modelling Specialist");
    EXPECT_EQ(definition.role, "security");
    EXPECT_EQ(definition.origin, TarvikAgentOrigin::dynamic);
    EXPECT_EQ(definition.domain, TarvikDomain::development);
    EXPECT_EQ(definition.summary, "Created for this task: threat modelling.");
    EXPECT_EQ(definition.mission,
              "Handle the threat modelling part of this work, and hand back what you found with the evidence for it.");
    EXPECT_EQ(definition.capabilities, std::vector<std::string>{"threat modelling"});
    // Asks for read, write and run; the parent cannot run commands.
    EXPECT_EQ(definition.grant, (Grant{.readFiles = true, .writeFiles = true}));
    EXPECT_EQ(definition.autonomy, TarvikAutonomy::suggest);
    EXPECT_EQ(definition.model, ctx.model);
    // Zero for both limits keeps a created specialist from spawning further agents of its own.
    EXPECT_EQ(definition.maySpawn, 0);
    EXPECT_EQ(definition.maxDepth, 0);

    // The same input gives a new id each time, so the suffix cannot be derived from the request
    // alone.
    auto again = TarvikDynamicAgents::decide(request, "threat modelling", false, ctx);
    EXPECT_NE(again.creates()->id, definition.id);
    // Once the definition is registered, asking again with different capitals delegates to it
    // instead of inventing a second one.
    ctx.registry.emplace(definition.id, definition);
    EXPECT_EQ(TarvikDynamicAgents::decide(request, "Threat Modelling", false, ctx).toDefinitionID(), definition.id);

    // With no role to be found in the vague request, the id takes the lower-cased specialism. The
    // name only has its first letter raised, so "iOS" becomes "IOS".
    auto ios = TarvikDynamicAgents::decide(vague, "iOS", false, context());
    EXPECT_TRUE(ios.creates()->id.starts_with("dynamic.ios.")) << ios.creates()->id;
    EXPECT_EQ(ios.creates()->name, "IOS Specialist");
}

TEST(DynamicAgents, SpecialismsAskForTheirGrantAndName)
{
    struct Case {
        const char* specialism;
        Grant grant;
    };
    const Grant worker{.readFiles = true, .writeFiles = true, .runCommands = true};
    // The specialism alone picks the grant, whatever its capitals. Research, documentation and
    // investigation get the researcher grant, and security, review and audit words get read-only.
    // Other text, the empty string included, falls back to the worker grant.
    for (const auto& c : {Case{"Market Research", Grant::researcher()}, Case{"docstrings", Grant::researcher()},
                          Case{"investigation", Grant::researcher()}, Case{"security review", Grant::readOnly()},
                          Case{"AUDIT", Grant::readOnly()}, Case{"security", Grant::readOnly()},
                          Case{"data migration", worker}, Case{"", worker}})
        EXPECT_EQ(TarvikDynamicAgents::grant(c.specialism), c.grant) << c.specialism;

    // Runs of spaces shrink to one and outer spaces go. The first letter is raised even outside
    // ASCII, and a blank specialism leaves the bare word.
    EXPECT_EQ(TarvikDynamicAgents::name("  api   docs "), "Api Docs Specialist");
    EXPECT_EQ(TarvikDynamicAgents::name("élan vital"), "Élan Vital Specialist");
    EXPECT_EQ(TarvikDynamicAgents::name("   "), "Specialist");
}

TEST(DynamicAgentRecord, RoundTripsAndKeepsOnlyWhenAPersonSays)
{
    TarvikDynamicAgentRecord record{
        tarvik::Uuid::random(), auditor(),   tarvik::Uuid::random(), "needed an audit", TarvikAgentDisposition::discard,
        tarvik::Date{1234.5},   std::nullopt};
    // An unset outcome is left out of the JSON rather than written as null, and reading must turn
    // the absent key back into an empty value.
    auto json = tarvik::json::encode(record);
    EXPECT_FALSE(json.contains("outcome"));
    EXPECT_EQ(json["disposition"], "discard");
    EXPECT_EQ(tarvik::json::decode<TarvikDynamicAgentRecord>(json), record);

    // The argument stands for a person's consent: without it the call returns false and the record
    // stays marked for discard.
    EXPECT_FALSE(record.keep(false));
    EXPECT_EQ(record.disposition, TarvikAgentDisposition::discard);
    EXPECT_TRUE(record.keep(true));
    record.outcome = TarvikAgentResult::Verdict::partial;
    json = tarvik::json::encode(record);
    EXPECT_EQ(json["outcome"], "partial");
    EXPECT_EQ(tarvik::json::decode<TarvikDynamicAgentRecord>(json), record);
    // The reason is required, so a record without it is rejected instead of being read with an
    // empty string.
    json.erase("because");
    EXPECT_THROW(tarvik::json::decode<TarvikDynamicAgentRecord>(json), tarvik::json::DecodeError);

    auto budget = tarvik::json::encode(TarvikSpawnBudget::standard());
    EXPECT_EQ(tarvik::json::dump(budget), R"({"maxDepth":2,"maxAgents":8,"maxChildren":3,"maxNewDefinitions":2})");
    // A number written as a string is an error; the decoder does not convert it.
    budget["maxChildren"] = "3";
    EXPECT_THROW(tarvik::json::decode<TarvikSpawnBudget>(budget), tarvik::json::DecodeError);
}

} // namespace
