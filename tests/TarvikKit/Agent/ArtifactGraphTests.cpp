/*
 * Exercises the artifact graph's lineage and staleness queries, its replacement by id and its JSON
 * form. A link points from an artifact to what it was made from, so sources() reads an artifact's
 * own links while affected() goes against them, and only derivedFrom and dependsOn count for
 * either. Results are reduced to id lists, which lets the tests compare order and repeats too.
 */
#include "TarvikKit/Agent/ArtifactGraph.hpp"

#include "../KitTesting.hpp"

namespace {

using Edge = TarvikArtifactEdge;

// Created and modified start equal; a test about staleness moves modified afterwards.
TarvikArtifact artifact(unsigned id, double created, std::vector<TarvikArtifactLink> links = {})
{
    TarvikArtifact a;
    a.id = kit::uuid(id);
    a.title = "artifact " + std::to_string(id);
    a.created = tarvik::Date{created};
    a.modified = tarvik::Date{created};
    a.links = std::move(links);
    return a;
}

std::vector<tarvik::Uuid> ids(const std::vector<TarvikArtifact>& artifacts)
{
    std::vector<tarvik::Uuid> result;
    for (const auto& a : artifacts)
        result.push_back(a.id);
    return result;
}

using Ids = std::vector<tarvik::Uuid>;

TEST(ArtifactGraph, EmptyGraphAnswersNothing)
{
    const TarvikArtifactGraph graph;
    EXPECT_TRUE(graph.all().empty());
    EXPECT_TRUE(graph.stale().empty());
    // Asking about an id the graph does not hold is no error: lists come back empty and the lookup
    // finds nothing.
    EXPECT_TRUE(graph.affected(kit::uuid(1)).empty());
    EXPECT_TRUE(graph.sources(kit::uuid(1)).empty());
    EXPECT_FALSE(graph.artifact(kit::uuid(1)));
}

TEST(ArtifactGraph, LineageFollowsOnlyDerivationAndDependency)
{
    // C dependsOn B derivedFrom A; D verifies A; E derives from an artifact outside the graph.
    const TarvikArtifactGraph graph({
        artifact(3, 30, {{Edge::dependsOn, kit::uuid(2)}}),
        artifact(1, 10),
        artifact(2, 20, {{Edge::derivedFrom, kit::uuid(1)}}),
        artifact(4, 40, {{Edge::verifies, kit::uuid(1)}, {Edge::contains, kit::uuid(2)}}),
        artifact(5, 50, {{Edge::derivedFrom, kit::uuid(99)}}),
    });
    // Artifact 3 went in first yet comes out third, so insertion order is not kept. Dates and ids
    // rise together here.
    EXPECT_EQ(ids(graph.all()), (Ids{kit::uuid(1), kit::uuid(2), kit::uuid(3), kit::uuid(4), kit::uuid(5)}));
    // affected() is transitive: 2 comes from 1 and 3 depends on 2, so both are listed. sources()
    // stops after one step, so 3 yields 2 but not 1.
    EXPECT_EQ(ids(graph.affected(kit::uuid(1))), (Ids{kit::uuid(2), kit::uuid(3)}));
    EXPECT_EQ(ids(graph.sources(kit::uuid(3))), Ids{kit::uuid(2)});
    EXPECT_TRUE(graph.sources(kit::uuid(1)).empty());
    EXPECT_TRUE(graph.sources(kit::uuid(4)).empty());
    // Artifact 99 is not in the graph, so it cannot be returned as a source. Its id still works as
    // a starting point below, because the link held by 5 names it.
    EXPECT_TRUE(graph.sources(kit::uuid(5)).empty());
    EXPECT_EQ(ids(graph.affected(kit::uuid(99))), Ids{kit::uuid(5)});
}

TEST(ArtifactGraph, CyclesRepeatsAndSelfLinks)
{
    const TarvikArtifactGraph cycle(
        {artifact(1, 1, {{Edge::dependsOn, kit::uuid(2)}}), artifact(2, 2, {{Edge::dependsOn, kit::uuid(1)}})});
    // The walk from 1 reaches 2 and comes back to 1; it has to stop there and leave the start out
    // of the result.
    EXPECT_EQ(ids(cycle.affected(kit::uuid(1))), Ids{kit::uuid(2)});

    const TarvikArtifactGraph twice({artifact(1, 1), artifact(2, 2,
                                                              {{Edge::derivedFrom, kit::uuid(1)},
                                                               {Edge::dependsOn, kit::uuid(1)},
                                                               {Edge::dependsOn, kit::uuid(2)}})});
    // One entry is returned per counting link, in link order, so the double link to 1 appears
    // twice and the self-link gives 2.
    EXPECT_EQ(ids(twice.sources(kit::uuid(2))), (Ids{kit::uuid(1), kit::uuid(1), kit::uuid(2)}));
}

TEST(ArtifactGraph, StaleWhenADirectSourceChangedLaterAndPutReplaces)
{
    TarvikArtifact source = artifact(1, 1);
    TarvikArtifact derived = artifact(2, 2, {{Edge::derivedFrom, kit::uuid(1)}});
    source.modified = tarvik::Date{5};
    derived.modified = tarvik::Date{5};
    TarvikArtifactGraph graph({source, derived});
    // Both were modified at 5, and an equal date is not stale; the source has to be strictly
    // later, as 6 is below.
    EXPECT_TRUE(graph.stale().empty());

    source.modified = tarvik::Date{6};
    source.version = 7;
    // The graph holds its own copies, so the edited source reaches it only through put. The id is
    // already known, so the entry is replaced and the size stays 2.
    graph.put(source);
    EXPECT_EQ(graph.artifacts().size(), 2u);
    EXPECT_EQ(graph.artifact(kit::uuid(1))->version, 7);
    EXPECT_EQ(ids(graph.stale()), Ids{kit::uuid(2)});
}

TEST(ArtifactGraph, JsonRoundTripsWithIdsAlternatingWithArtifacts)
{
    TarvikArtifact full = artifact(1, 1, {{Edge::supersedes, kit::uuid(2)}});
    full.kind = TarvikArtifactKind::pullRequest;
    full.locator = "https://example.com/pr/1";
    full.runID = kit::uuid(7);
    full.model = "claude";
    full.verification = TarvikVerificationStatus::partiallyVerified;
    full.evidenceIDs = {kit::uuid(8)};
    EXPECT_TRUE(isExternal(full.kind));
    EXPECT_FALSE(full.isProven());

    const TarvikArtifactGraph graph({full, artifact(2, 2)});
    const auto json = kit::write(graph);
    // Two artifacts make four elements: id, artifact, id, artifact. Index 3 is thus the second
    // artifact, which has no locator.
    ASSERT_EQ(json["artifacts"].size(), 4u);
    EXPECT_EQ(json["artifacts"][0], full.id.string());
    EXPECT_FALSE(json["artifacts"][3].contains("locator"));
    EXPECT_EQ(kit::roundTrip(graph), graph);

    auto badEdge = kit::write(full);
    badEdge["links"][0]["edge"] = "mentions";
    EXPECT_EQ(kit::readFailure<TarvikArtifact>(tarvik::json::dump(badEdge)).path, "links[0].edge");
}

} // namespace
