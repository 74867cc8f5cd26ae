/*
 * Checks which capabilities, rules and reviews an agent ends up with for its domain, and how packs
 * and model abilities read from and write to JSON. `agent` builds definitions that differ in
 * domain and grant alone, so a different result comes from those two. `ruleIDs` cuts rules down to
 * their ids, which lets a test pin their order as well as their content. The abilities test stands
 * apart and compares one record with a list of needs. The tests share no state and can run in any
 * order.
 */
#include "TarvikKit/Agent/AgentDefinition.hpp"
#include "TarvikKit/Agent/ModelAbilities.hpp"
#include "TarvikKit/Agent/ModelNeeds.hpp"
#include "TarvikKit/EnumCases.hpp"
#include "TarvikKit/Rules/DomainPacks.hpp"

#include "../KitTesting.hpp"

namespace {

TarvikAgentDefinition agent(TarvikDomain domain, TarvikCapabilityGrant grant)
{
    TarvikAgentDefinition d;
    d.id = "a";
    d.name = "A";
    d.domain = domain;
    d.grant = grant;
    return d;
}

std::vector<std::string> ruleIDs(const std::vector<TarvikRule>& rules)
{
    std::vector<std::string> ids;
    for (const auto& r : rules)
        ids.push_back(r.id);
    return ids;
}

TEST(DomainPacks, ResolvedGrantIsNarrowedByTheCeiling)
{
    // With every flag set, whatever comes back false was taken away by the domain's ceiling:
    // development loses the last two flags.
    const TarvikCapabilityGrant all{true, true, true, true, true, true, true, true};
    EXPECT_EQ(TarvikDomainPacks::resolvedGrant(agent(TarvikDomain::development, all)),
              (TarvikCapabilityGrant{true, true, true, true, true, true, false, false}));
    for (TarvikDomain domain :
         {TarvikDomain::business, TarvikDomain::creative, TarvikDomain::research, TarvikDomain::marketing})
        EXPECT_EQ(TarvikDomainPacks::resolvedGrant(agent(domain, TarvikCapabilityGrant::builder())),
                  (TarvikCapabilityGrant{.readFiles = true, .writeFiles = true}));
    // A full grant does not help a custom agent: its ceiling cuts it down to reading.
    EXPECT_EQ(TarvikDomainPacks::resolvedGrant(agent(TarvikDomain::custom, all)), TarvikCapabilityGrant::readOnly());
}

TEST(DomainPacks, RulesAndReviews)
{
    EXPECT_EQ(ruleIDs(TarvikDomainPacks::rules(agent(TarvikDomain::research, {}))),
              (std::vector<std::string>{"system.no-fabrication", "system.no-secrets", "system.untrusted-content",
                                        "system.say-what-you-did", "research.sources", "research.contradiction",
                                        "research.teaching"}));
    // The totals include the system rules: research above gives 4 + 3 = 7, so by the same sum 4
    // leaves no room for a rule of the domain's own and 6 leaves room for two.
    for (const auto& [domain, count] : std::vector<std::pair<TarvikDomain, std::size_t>>{{TarvikDomain::development, 4},
                                                                                         {TarvikDomain::custom, 4},
                                                                                         {TarvikDomain::business, 6},
                                                                                         {TarvikDomain::creative, 6},
                                                                                         {TarvikDomain::marketing, 6}})
        EXPECT_EQ(TarvikDomainPacks::rules(agent(domain, {})).size(), count);

    const TarvikRule universal = TarvikDomainPacks::universal().front();
    EXPECT_EQ(universal.origin, TarvikRuleOrigin::system);
    EXPECT_EQ(universal.enforcement, TarvikEnforcement::hard);
    EXPECT_EQ(universal.source, "Tarvik");
    EXPECT_EQ(TarvikDomainPacks::pack(TarvikDomain::creative).rules.front().enforcement, TarvikEnforcement::soft);

    EXPECT_EQ(TarvikDomainPacks::reviews(agent(TarvikDomain::custom, {})),
              std::vector<TarvikReviewKind>{TarvikReviewKind::intent});
    // Going through all cases covers a domain added later too. `front()` needs a pack with at
    // least one review.
    for (TarvikDomain domain : tarvik::allCases<TarvikDomain>())
        EXPECT_EQ(TarvikDomainPacks::pack(domain).reviews.front(), TarvikReviewKind::intent);
    EXPECT_EQ(TarvikDomainPacks::pack(TarvikDomain::marketing), TarvikDomainPacks::pack(TarvikDomain::marketing));
    EXPECT_EQ(question(TarvikReviewKind::safety), "Does it expose or reach anything it should not?");
}

TEST(DomainPacks, PackJsonRoundTripsAndNeedsEveryKey)
{
    const TarvikDomainPack pack = TarvikDomainPacks::pack(TarvikDomain::business);
    EXPECT_EQ(kit::roundTrip(pack), pack);
    auto json = kit::write(pack);
    // The edits to `json` add up: this empty ceiling is still there when `reviews` becomes null
    // below.
    json["ceiling"] = tarvik::json::Value::object();
    EXPECT_EQ(kit::read<TarvikDomainPack>(tarvik::json::dump(json)).ceiling, TarvikCapabilityGrant::readOnly());
    json["reviews"] = nullptr;
    EXPECT_EQ(kit::readFailure<TarvikDomainPack>(tarvik::json::dump(json)).kind,
              tarvik::json::DecodeError::Kind::valueNotFound);
}

TEST(ModelAbilities, ShortfallsInOrder)
{
    // The two false flags give "tool calling" and "images", and 128000 < 200000 gives the context
    // line.
    const TarvikModelAbilities small{128000, false, true, false, true, true};
    EXPECT_EQ(small.shortfalls({true, true, false, 200000}),
              (std::vector<std::string>{"tool calling", "images", "a 200000-token context (this one holds 128000)"}));
    // A context of exactly the needed size is enough: 128000 against 128000 is no shortfall.
    EXPECT_TRUE(small.shortfalls({false, false, true, 128000}).empty());
    EXPECT_TRUE((TarvikModelAbilities{}.shortfalls({})).empty());

    EXPECT_EQ(kit::roundTrip(small), small);
    EXPECT_EQ(kit::readFailure<TarvikModelAbilities>(
                  R"({"contextTokens":1,"tools":true,"parallelTools":true,"vision":true,"structuredOutput":true})")
                  .path,
              "streaming");
}

} // namespace
