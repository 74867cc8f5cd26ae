/*
 * Checks how a team summary is read from and written to JSON, and how it compares and hashes.
 * Decoding is strict about the four known keys and their types but passes over extra ones, and
 * what is encoded decodes to an equal value.
 */
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/Creation/TeamSummary.hpp"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik::testing {

TEST(TarvikTeamSummary, ReadsOnlyTheFourKeysWithTheirTypesAndWritesEmptyListsBack)
{
    // The extra createdAt key is dropped: it causes no error here and is gone from the text
    // written below, while the two empty lists are kept.
    const auto team = json::decode<TarvikTeamSummary>(
        json::parse(R"({"id":"T1","name":"Core","agentIDs":[],"people":[],"createdAt":12})"));
    EXPECT_EQ(team, (TarvikTeamSummary{"T1", "Core", {}, {}}));
    EXPECT_EQ(json::dump(json::encode(team)), R"({"id":"T1","name":"Core","agentIDs":[],"people":[]})");
    const TarvikTeamSummary full{"T2", "Launch", {"luna", "forge"}, {"sky_lark"}};
    EXPECT_EQ(json::decode<TarvikTeamSummary>(json::encode(full)), full);

    // In turn: a missing list, null for a list, a number among strings, a number as id, a string
    // for a list, and a key in the wrong case.
    for (const char* broken : {
             R"({"id":"T1","name":"Core","agentIDs":[]})",
             R"({"id":"T1","name":"Core","agentIDs":[],"people":null})",
             R"({"id":"T1","name":"Core","agentIDs":["luna",3],"people":[]})",
             R"({"id":1,"name":"Core","agentIDs":[],"people":[]})",
             R"({"id":"T1","name":"Core","agentIDs":[],"people":"lark"})",
             R"({"ID":"T1","name":"Core","agentIDs":[],"people":[]})",
         })
        EXPECT_THROW(json::decode<TarvikTeamSummary>(json::parse(broken)), json::DecodeError) << broken;
}

TEST(TarvikTeamSummary, EqualSummariesHashAlikeAndOrderMatters)
{
    const TarvikTeamSummary team{"T1", "Core", {"luna", "forge"}, {"lark"}};
    const TarvikTeamSummary renamed{"T1", "Crew", {"luna", "forge"}, {"lark"}};
    const TarvikTeamSummary reordered{"T1", "Core", {"forge", "luna"}, {"lark"}};
    // The counts keep an agent from passing for a person.
    const TarvikTeamSummary shifted{"T1", "Core", {"luna", "forge", "lark"}, {}};
    for (const auto* other : {&renamed, &reordered, &shifted}) {
        EXPECT_NE(*other, team);
        EXPECT_NE(std::hash<TarvikTeamSummary>{}(*other), std::hash<TarvikTeamSummary>{}(team));
    }
    const std::unordered_set<TarvikTeamSummary> kept{team, TarvikTeamSummary(team), renamed};
    EXPECT_EQ(kept.size(), 2u);
}

} // namespace tarvik::testing
