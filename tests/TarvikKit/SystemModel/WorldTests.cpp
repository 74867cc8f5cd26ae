/*
 * Covers the view of a brain as regions. `groups` gathers components of one kind into a region,
 * `facts` looks a region's member ids up in the brain and sorts the edges that cross its border,
 * and `risk` grades the result from missing tests and outside dependents. `removal` works on ids
 * rather than regions and reports what taking them away would reach. Since a region holds ids and
 * not components, it can name members that the brain lacks, and the tests rely on that.
 */
#include "TarvikKit/SystemModel/World.hpp"

#include <gtest/gtest.h>

namespace world_tests {

using Kind = TarvikComponentKind;
using Strings = std::vector<std::string>;

// Designated initialisers must follow the order in which the fields are declared, so the body
// lists them differently from the parameters, which put the values most often given first.
TarvikComponent part(std::string id, Kind kind, Strings tests = {}, std::string summary = {}, Strings decisions = {})
{
    return {.id = std::move(id),
            .kind = kind,
            .summary = std::move(summary),
            .tests = std::move(tests),
            .decisions = std::move(decisions)};
}

// `from` is the side that depends on `to`; `facts` and `removal` both rest on that direction.
TarvikEdge edge(std::string from, std::string to, TarvikEdgeKind kind = TarvikEdgeKind::depends)
{
    return {.from = std::move(from), .to = std::move(to), .kind = kind};
}

TEST(WorldTest, RegionsFollowTheTextOrderOfTheirKinds)
{
    // Kinds and ids are both given out of order, so the checks below show that regions are sorted
    // and that the ids within each region are too.
    TarvikBrain brain;
    brain.components = {part("view-b", Kind::ui, {}, "Shows things"), part("store", Kind::data),
                        part("view-a", Kind::ui, {}, "Lists things"), part("cache", Kind::data, {}, "Keeps")};
    const auto regions = TarvikWorld::groups(brain);
    ASSERT_EQ(regions.size(), 2u);
    // The purpose is taken from a summary only when the region has exactly one that is not empty.
    // "store" has none, so "Keeps" stands for the whole data region.
    EXPECT_EQ(regions[0], (TarvikWorldGroup{"data", "data", {"cache", "store"}, "Keeps"}));
    EXPECT_EQ(regions[1], (TarvikWorldGroup{"ui", "ui", {"view-a", "view-b"}, ""})) << "two summaries give no purpose";
    EXPECT_TRUE(TarvikWorld::groups(TarvikBrain{}).empty());

    // Alphabetical, not the order the kinds are declared in.
    brain.components = {part("u", Kind::ui),       part("s", Kind::service),
                        part("m", Kind::model),    part("i", Kind::infrastructure),
                        part("e", Kind::external), part("d", Kind::data)};
    Strings names;
    for (const auto& region : TarvikWorld::groups(brain))
        names.push_back(region.name);
    EXPECT_EQ(names, (Strings{"data", "external", "infrastructure", "model", "service", "ui"}));
}

TEST(WorldTest, FactsCollectEdgesCrossingTheRegionOnce)
{
    TarvikBrain brain;
    // A region has no change time of its own. The brain's time is used, which is why the empty
    // region further down reports 42 as well.
    brain.updatedAt = tarvik::Date{42};
    brain.components = {part("a", Kind::ui, {"t1", "t1"}, "", {"d2", "d1"}), part("b", Kind::ui, {}, "", {"d1"}),
                        part("x", Kind::service)};
    brain.edges = {edge("a", "x"),         edge("a", "x", TarvikEdgeKind::calls), // the same outside id once
                   edge("b", "ghost"),                                            // an id no component holds
                   edge("a", "b"),                                                // inside the region
                   edge("x", "y"),                                                // outside it
                   edge("missing", "out"), // from a member the brain does not hold
                   edge("x", "b"),         edge("z", "a")};
    // "missing" is listed as a member though the brain has no such component. Edges are matched
    // against this list of ids, so its edge to "out" still counts, while the component count below
    // comes to 2 and not 3.
    const TarvikWorldGroup region{"ui", "ui", {"a", "b", "missing"}, ""};
    const auto facts = TarvikWorld::facts(region, brain);
    EXPECT_EQ(facts.components, TarvikMeasure::counted(2, "components recorded in this region"));
    // Each list is sorted and holds an id once. The two edges from a to x give a single x, and x
    // also appears among the dependents because it uses b.
    EXPECT_EQ(facts.dependencies, (Strings{"ghost", "out", "x"}));
    EXPECT_EQ(facts.dependents, (Strings{"x", "z"}));
    EXPECT_EQ(facts.tests, TarvikMeasure::counted(2, "tests named by these components")) << "duplicates count";
    // Unlike the tests, decisions are merged: d2, d1 and d1 become d1 and d2.
    EXPECT_EQ(facts.decisions, (Strings{"d1", "d2"}));
    // One of two parts is untested and there are two dependents, and neither is enough to raise
    // the risk.
    EXPECT_EQ(facts.risk, TarvikWorldRisk::low);
    EXPECT_EQ(facts.lastChanged, tarvik::Date{42});

    const auto empty = TarvikWorld::facts({"ui", "ui", {}, ""}, brain);
    EXPECT_EQ(empty.components.value, 0);
    EXPECT_TRUE(empty.dependencies.empty() && empty.dependents.empty() && empty.decisions.empty());
    EXPECT_EQ(empty.lastChanged, tarvik::Date{42});
}

// Two signs are weighed, and each lifts the risk by one step: more than half the parts untested,
// and more than five dependents. The cases sit on both sides of each limit, so 2 of 4 and 5 stay
// low, one sign gives medium and both give high.
TEST(WorldTest, RiskRisesWithUntestedShareAndDependents)
{
    // The first `untested` of the four parts get no tests and the rest get one each.
    const auto components = [](int untested) {
        std::vector<TarvikComponent> list;
        for (int index = 0; index < 4; ++index)
            list.push_back(part("c" + std::to_string(index), Kind::model, index < untested ? Strings{} : Strings{"t"}));
        return list;
    };
    const struct {
        int untested;
        std::size_t dependents;
        TarvikWorldRisk expected;
    } cases[] = {{2, 5, TarvikWorldRisk::low},
                 {3, 5, TarvikWorldRisk::medium},
                 {2, 6, TarvikWorldRisk::medium},
                 {3, 6, TarvikWorldRisk::high}};
    for (const auto& c : cases)
        EXPECT_EQ(TarvikWorld::risk(components(c.untested), c.dependents), c.expected)
            << c.untested << " of 4 untested, " << c.dependents << " dependents";
    // Ten dependents would count as a sign, but a list without components has nothing at risk and
    // stays low.
    EXPECT_EQ(TarvikWorld::risk({}, 10), TarvikWorldRisk::low);

    // Seen through facts: six outside components use a region whose one part has no test.
    TarvikBrain brain;
    // The users are ids without components, so "core" forms the only region and `groups(brain)[0]`
    // must be it. One of one untested and six dependents are both signs, hence high.
    brain.components = {part("core", Kind::model)};
    for (const char* user : {"u1", "u2", "u3", "u4", "u5", "u6"})
        brain.edges.push_back(edge(user, "core"));
    EXPECT_EQ(TarvikWorld::facts(TarvikWorld::groups(brain)[0], brain).risk, TarvikWorldRisk::high);

    // Raw names are matched exactly, case included, and an unknown or empty name gives no value
    // rather than a default.
    EXPECT_EQ(tarvik::enumFromRawName<TarvikWorldRisk>("medium"), TarvikWorldRisk::medium);
    EXPECT_EQ(rank(TarvikWorldRisk::medium), 1);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikWorldRisk>("High"), std::nullopt);
    EXPECT_EQ(tarvik::enumFromRawName<TarvikWorldRisk>(""), std::nullopt);
}

TEST(WorldTest, RemovalNamesTheIdsAndJudgesEveryFactCurrent)
{
    TarvikBrain brain;
    brain.components = {part("a", Kind::model), part("b", Kind::ui)};
    // A fingerprint that no file view could match still counts as verified here.
    brain.components[1].provenance = {TarvikProvenanceKind::derived, {}, std::nullopt, "sha256:00", {"b.ts"}};
    // b depends on a, so removing a reaches a itself and then b.
    brain.edges = {edge("b", "a")};

    const auto removed = TarvikWorld::removal({"a", "nowhere"}, brain);
    // The intent repeats the ids as they were asked for, even the one that is not found. Only the
    // split into `entry` and `unresolved` tells them apart.
    EXPECT_EQ(removed.intent, "Remove a, nowhere");
    EXPECT_EQ(removed.entry, (Strings{"a"}));
    EXPECT_EQ(removed.unresolved, (Strings{"nowhere"}));
    ASSERT_EQ(removed.reached.size(), 2u);
    EXPECT_EQ(removed.reached[1].state, TarvikBrainState::verified);

    const auto nothing = TarvikWorld::removal({}, brain);
    // The trailing space is expected: the prefix is fixed and the joined list of ids is empty.
    EXPECT_EQ(nothing.intent, "Remove ");
    EXPECT_TRUE(nothing.entry.empty() && nothing.reached.empty());
}

} // namespace world_tests
