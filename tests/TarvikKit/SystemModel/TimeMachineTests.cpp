/*
 * Exercises TarvikTimeMachine on snapshots built in memory, then the JSON form of a snapshot. The
 * time machine orders snapshots, finds the one in force on a date, compares two of them, and holds
 * a predicted impact against what really changed. Components and decisions are matched by id
 * between snapshots, while dependencies are matched by their two ends. The small builders give
 * each snapshot a number that appears in both its id and its label, so an expected order can be
 * written as a list of numbers.
 */
#include "../KitTesting.hpp"
#include "TarvikKit/SystemModel/TimeMachine.hpp"

#include <gtest/gtest.h>

namespace time_machine_tests {

using kit::uuid;
using Strings = std::vector<std::string>;
using tarvik::Date;

// The label is "s" and the number, which idsOf relies on. The last field, the document, stays
// empty until a test sets it.
TarvikSnapshot snapshot(unsigned id, double at, TarvikBrain brain = {}, Strings agents = {})
{
    return {uuid(id), Date{at}, "s" + std::to_string(id), std::move(brain), std::move(agents), std::nullopt};
}

TarvikComponent part(std::string id, Strings paths = {}, std::string name = {})
{
    return {.id = std::move(id), .name = std::move(name), .paths = std::move(paths)};
}

TarvikEdge edge(std::string from, std::string to, TarvikEdgeKind kind = TarvikEdgeKind::depends)
{
    return {.from = std::move(from), .to = std::move(to), .kind = kind};
}

TarvikDecision decision(std::string id, double date, Strings components,
                        TarvikDecisionStatus status = TarvikDecisionStatus::active)
{
    return {.id = std::move(id), .status = status, .date = Date{date}, .components = std::move(components)};
}

// Reads the numbers back from the labels by dropping the leading "s", so it works only on
// snapshots with labels of that form.
std::vector<unsigned> idsOf(const std::vector<TarvikSnapshot>& list)
{
    std::vector<unsigned> ids;
    for (const auto& each : list)
        ids.push_back(static_cast<unsigned>(std::stoul(each.label.substr(1))));
    return ids;
}

// State picks the last snapshot, in time and id order, that was taken at or before the date.
TEST(TimeMachineTest, OrdersByTimeThenIdAndFindsTheStateOnADate)
{
    // 1 and 3 share time 20 and are stored the wrong way round, so the id must decide between
    // them.
    const std::vector<TarvikSnapshot> list{snapshot(3, 20), snapshot(2, 10), snapshot(1, 20), snapshot(4, 5)};
    EXPECT_EQ(idsOf(TarvikTimeMachine::ordered(list)), (std::vector<unsigned>{4, 2, 1, 3}));
    EXPECT_TRUE(TarvikTimeMachine::ordered({}).empty());

    const struct {
        double on;
        std::optional<unsigned> expected;
    } cases[] = {{4, std::nullopt}, {5, 4}, {15, 2}, {20, 3}, {99, 3}};
    for (const auto& c : cases) {
        const auto found = TarvikTimeMachine::state(Date{c.on}, list);
        EXPECT_EQ(found ? std::optional(idsOf({*found})[0]) : std::nullopt, c.expected) << "on " << c.on;
    }
    EXPECT_EQ(TarvikTimeMachine::state(Date{1}, {}), std::nullopt);
}

// Covers what is new and what is gone in both directions, with repeats that must not be counted
// twice.
TEST(TimeMachineTest, ComparesComponentsDependenciesDecisionsAndAgents)
{
    TarvikBrain before;
    before.components = {part("a"), part("b"), part("gone")};
    before.edges = {edge("a", "b"), edge("a", "gone")};
    before.decisions = {decision("d1", 1, {"a"})};
    TarvikBrain after;
    after.components = {part("new"), part("a"), part("b")};
    // A change of kind only is no change; the reverse direction is a new dependency.
    after.edges = {edge("a", "b", TarvikEdgeKind::calls), edge("a", "b"), edge("b", "a")};
    after.decisions = {decision("d1", 1, {"a"}, TarvikDecisionStatus::reverted), decision("d2", 2, {"new"})};

    // Agents are compared as sets: x is listed twice but removed once, and z is listed twice but
    // added once.
    const auto from = snapshot(1, 1, before, {"x", "y", "x"});
    const auto to = snapshot(2, 2, after, {"y", "z", "z"});
    const auto evolution = TarvikTimeMachine::compare(from, to);
    EXPECT_EQ(evolution.from, from);
    EXPECT_EQ(evolution.to, to);
    EXPECT_EQ(evolution.addedComponents, (Strings{"new"}));
    EXPECT_EQ(evolution.removedComponents, (Strings{"gone"}));
    EXPECT_EQ(evolution.addedDependencies, 1);
    EXPECT_EQ(evolution.removedDependencies, 1);
    ASSERT_EQ(evolution.decisions.size(), 1u) << "a changed status under the same id is not new";
    EXPECT_EQ(evolution.decisions[0], after.decisions[1]);
    EXPECT_EQ(evolution.addedAgents, (Strings{"z"}));
    EXPECT_EQ(evolution.removedAgents, (Strings{"x"}));
    // One component came and one went, so the net is 0 although the snapshots differ; a net of 0
    // must not be taken to mean unchanged.
    EXPECT_EQ(evolution.netComponents(), 0);
    EXPECT_FALSE(evolution.isUnchanged());

    const auto same = TarvikTimeMachine::compare(to, to);
    EXPECT_TRUE(same.isUnchanged());
    EXPECT_EQ(same.netComponents(), 0);
}

// Gives the ids that differ between two snapshots, including those found on one side only.
TEST(TimeMachineTest, ChangedComparesKindSummaryPathsAndTestsOnly)
{
    TarvikBrain before;
    before.components = {part("renamed", {"r.ts"}, "Old"),
                         part("reordered", {"x.ts", "y.ts"}),
                         part("kind"),
                         part("summary"),
                         part("tests"),
                         part("removed"),
                         part("twice", {"1.ts"})};
    TarvikBrain after = before;
    // Name, decisions and provenance all change on this component, and it must still be missing
    // from the result.
    after.components[0].name = "New";
    after.components[0].decisions = {"d9"};
    after.components[0].provenance.kind = TarvikProvenanceKind::inferred;
    // The same paths in another order count as a change, since the lists are compared in order.
    after.components[1].paths = {"y.ts", "x.ts"};
    after.components[2].kind = TarvikComponentKind::ui;
    after.components[3].summary = "Now says something";
    after.components[4].tests = {"t"};
    // Index 5 is the component called removed. Erasing comes after the edits above so that their
    // indexes still fit the list copied from before.
    after.components.erase(after.components.begin() + 5);
    after.components.push_back(part("added"));
    // A brain read from a document may repeat an id: its first component speaks for it.
    after.components.push_back(part("twice", {"2.ts"}));
    EXPECT_EQ(TarvikTimeMachine::changed(snapshot(1, 1, before), snapshot(2, 2, after)),
              (std::set<std::string>{"added", "kind", "removed", "reordered", "summary", "tests"}));
}

// Sets what an impact said would be reached against the ids that changed between two snapshots.
TEST(TimeMachineTest, ChecksAPredictionAgainstWhatChanged)
{
    TarvikBrain before;
    before.components = {part("a"), part("b"), part("c")};
    TarvikBrain after = before;
    after.components[1].summary = "changed";
    after.components[2].summary = "changed";
    TarvikImpact impact;
    impact.intent = "touch a";
    // Predicted are a and b, while b and c changed: b is a hit, c was missed and a is overreach.
    // Recall is 1 hit out of 2 changes, 0.5.
    impact.reached = {{"a", 0, std::nullopt}, {"b", 1, "a"}};

    const auto check = TarvikTimeMachine::check(impact, snapshot(1, 1, before), snapshot(2, 2, after));
    EXPECT_EQ(check, (TarvikPredictionCheck{"touch a", {"a", "b"}, {"b", "c"}}));
    EXPECT_EQ(check.hit(), (Strings{"b"}));
    EXPECT_EQ(check.missed(), (Strings{"c"}));
    EXPECT_EQ(check.overreach(), (Strings{"a"}));
    EXPECT_EQ(check.recall(), TarvikMeasure::measured(0.5, "1 of 2 changed parts were predicted"));
    EXPECT_FALSE(check.wasComplete());

    // Comparing a brain with itself leaves nothing to divide by, so recall is set to 1 with its
    // own basis, and the whole prediction becomes overreach.
    const auto still = TarvikTimeMachine::check(impact, snapshot(1, 1, before), snapshot(2, 2, before));
    EXPECT_EQ(still.recall(), TarvikMeasure::measured(1, "nothing changed, so nothing was missed"));
    EXPECT_TRUE(still.wasComplete());
    EXPECT_EQ(still.overreach(), (Strings{"a", "b"}));
}

// A decision counts when the component is among those it names, even if not first, as with tie-1.
TEST(TimeMachineTest, WhyListsTheDecisionsOnAComponentLatestFirst)
{
    TarvikBrain brain;
    brain.decisions = {decision("old", 1, {"a"}), decision("other", 9, {"b"}), decision("tie-1", 5, {"b", "a"}),
                       decision("tie-2", 5, {"a"})};
    Strings ids;
    for (const auto& each : TarvikTimeMachine::why("a", snapshot(1, 1, brain)))
        ids.push_back(each.id);
    // Sorted by date, latest first; the two decisions of date 5 keep the order in which they are
    // stored.
    EXPECT_EQ(ids, (Strings{"tie-1", "tie-2", "old"}));
    // A component without decisions gives an empty list rather than an error.
    EXPECT_TRUE(TarvikTimeMachine::why("nobody", snapshot(1, 1, brain)).empty());
}

// The document is optional in the JSON, and its presence decides whether a snapshot can be
// restored.
TEST(SnapshotCodingTest, WritesTheDocumentAsBase64OnlyWhenPresent)
{
    // RFC 4648's test vectors.
    const struct {
        const char* bytes;
        const char* base64;
    } vectors[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    // The lengths cover the padding: one byte over a group of three ends in two equals signs, two
    // bytes end in one, and three or six bytes need none.
    for (const auto& vector : vectors) {
        auto kept = snapshot(7, 1.5, {}, {"agent"});
        const std::string text(vector.bytes);
        kept.document = tarvik::Bytes(text.begin(), text.end());
        const auto json = kit::write(kept);
        EXPECT_EQ(json.at("document"), vector.base64);
        EXPECT_EQ(json.at("id"), "00000000-0000-4000-8000-000000000007");
        // Writing and reading back must give an equal snapshot, so a field lost on either side
        // shows up here.
        EXPECT_EQ(kit::roundTrip(kept), kept);
        EXPECT_TRUE(kept.isRestorable());
    }
    const auto plain = snapshot(7, 1.5, {}, {"agent"});
    // Without a document the key is left out, not written as null.
    EXPECT_FALSE(kit::write(plain).contains("document"));
    EXPECT_EQ(kit::roundTrip(plain), plain);
    EXPECT_FALSE(kit::roundTrip(plain).isRestorable());
    // The time is written as a plain number, so 1.5 stays 1.5.
    EXPECT_EQ(kit::write(plain).at("takenAt"), 1.5);

    auto object = kit::write(plain);
    // Agents are required when reading: without the key the read fails, and the failure names it
    // as the path.
    object.erase("agents");
    EXPECT_EQ(kit::readFailure<TarvikSnapshot>(tarvik::json::dump(object)).path, "agents");
}

} // namespace time_machine_tests
