/*
 * Checks the built-in agent catalogue through its public lookups: the full list, the list for one
 * domain, the lookup by id and the set of ids allowed in the background. The expected ids and
 * field values are spelled out here, so a change to the catalogue has to be repeated in these
 * tests. Order matters as well as membership, since the id lists are compared as vectors.
 */
#include "TarvikKit/Catalogue/Catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

std::vector<std::string> idsOf(const std::vector<TarvikAgentDefinition>& definitions)
{
    std::vector<std::string> ids;
    for (const auto& definition : definitions)
        ids.push_back(definition.id);
    return ids;
}

} // namespace

TEST(Catalogue, ListsTheTwentyFiveAgentsByDomainThenTheReviewer)
{
    const auto& all = TarvikCatalogue::all();
    ASSERT_EQ(all.size(), 26u);
    EXPECT_EQ(all.front().id, "product-manager");
    EXPECT_EQ(all.back().id, "reviewer");
    EXPECT_EQ(all.back().domain, TarvikDomain::development);

    // The research and creative lists are compared in order, while business and marketing are only
    // counted below. Together the domains account for the whole list: 1 + 0 + 6 + 7 + 6 + 6 = 26.
    struct Case {
        TarvikDomain domain;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {TarvikDomain::development, {"reviewer"}},
        {TarvikDomain::custom, {}},
        {TarvikDomain::research,
         {"research-agent", "data-analyst", "literature-researcher", "tutor", "scientific-writer", "study-planner"}},
        {TarvikDomain::creative,
         {"graphic-designer", "video-editor", "music-producer", "3d-artist", "copywriter", "storyteller",
          "brand-designer"}},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(idsOf(TarvikCatalogue::agents(testCase.domain)), testCase.ids) << tarvik::rawName(testCase.domain);
    EXPECT_EQ(TarvikCatalogue::agents(TarvikDomain::business).size(), 6u);
    EXPECT_EQ(TarvikCatalogue::agents(TarvikDomain::marketing).size(), 6u);

    std::vector<std::string> ids = idsOf(all);
    // Sorting puts equal ids side by side, which adjacent_find needs in order to find a duplicate
    // that sits far from its twin in the catalogue.
    std::ranges::sort(ids);
    EXPECT_EQ(std::ranges::adjacent_find(ids), ids.end()) << "ids are unique";
}

TEST(Catalogue, HandsOutCompleteDefinitions)
{
    auto tutor = TarvikCatalogue::agent("tutor");
    ASSERT_TRUE(tutor);
    EXPECT_EQ(tutor->version, 1);
    EXPECT_EQ(tutor->origin, TarvikAgentOrigin::builtIn);
    EXPECT_EQ(tutor->domain, TarvikDomain::research);
    EXPECT_EQ(tutor->grant, TarvikCapabilityGrant::readOnly());
    EXPECT_EQ(tutor->autonomy, TarvikAutonomy::suggest);
    EXPECT_EQ(tutor->maySpawn, 0);
    EXPECT_EQ(tutor->maxDepth, 2);
    EXPECT_FALSE(tutor->model);
    EXPECT_TRUE(tutor->skillNotes.empty());
    EXPECT_TRUE(tutor->ruleIDs.empty());
    EXPECT_EQ(tutor->skills, (std::vector<std::string>{"assessment", "explanation", "questioning", "adaptation"}));

    auto strategist = TarvikCatalogue::agent("startup-strategist");
    ASSERT_TRUE(strategist);
    EXPECT_EQ(strategist->maySpawn, 4);
    // Designated initialisers leave the unnamed grant fields at their defaults, so this also fails
    // if the strategist gains a further capability.
    EXPECT_EQ(strategist->grant, (TarvikCapabilityGrant{.readFiles = true, .writeFiles = true, .network = true}));
    EXPECT_EQ(strategist->summary,
              "Runs the whole question — market, problem, product, money — and hands back one argument.");

    EXPECT_EQ(TarvikCatalogue::agent("market-researcher")->grant, TarvikCapabilityGrant::researcher());
    EXPECT_TRUE(TarvikCatalogue::agent("3d-artist"));
    EXPECT_TRUE(TarvikCatalogue::agent("reviewer"));
    // Ids match by exact case, and an unknown id gives an empty result instead of a default agent.
    EXPECT_FALSE(TarvikCatalogue::agent("Tutor"));
    EXPECT_FALSE(TarvikCatalogue::agent(""));
}

TEST(Catalogue, BackgroundCapableHoldsExactlyTheTwelveAgents)
{
    const std::set<std::string, std::less<>> expected{
        "market-researcher",    "business-analyst", "growth-strategist",     "sales-researcher",
        "research-agent",       "data-analyst",     "literature-researcher", "study-planner",
        "social-media-manager", "seo-agent",        "trend-researcher",      "analytics-agent"};
    EXPECT_EQ(TarvikCatalogue::backgroundCapable(), expected);
}
