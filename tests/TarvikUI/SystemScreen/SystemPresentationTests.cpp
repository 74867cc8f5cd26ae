/*
 * Checks the texts, lists and widths the system screen shows about a brain by calling the
 * presentation functions directly, with no view drawn. Small helpers build components and edges,
 * and the expected texts are put together from localised strings looked up by key, so new wording
 * does not break a test while a wrong order, count or key does. The longer checks run over tables
 * whose first field is printed when a case fails.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"

#include <gtest/gtest.h>

namespace system_presentation_tests {

using Kind = TarvikEdgeKind;

// A component built without a sourceRef is the one whose staleness text has to fall back to the
// brain's own reference.
TarvikComponent component(std::string id, std::string name, std::optional<std::string> sourceRef = std::nullopt)
{
    TarvikComponent made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.provenance.kind = TarvikProvenanceKind::derived;
    made.provenance.sourceRef = std::move(sourceRef);
    return made;
}

TarvikEdge edge(std::string from, std::string to, Kind kind = Kind::calls)
{
    return {std::move(from), std::move(to), kind, {}, {}};
}

// The trailing space is part of the expected text: the names follow it directly, or the tail does
// when the limit is 0.
std::string verb(Kind kind)
{
    return TarvikL10n::s("system.edge.verb." + std::string(tarvik::rawName(kind))) + " ";
}

// rest is how many targets the limit left out. Nothing is put between the last name and this text
// when the two are joined.
std::string more(long long rest)
{
    return TarvikL10n::s("system.edge.more", {rest});
}

// Components a–f named Alpha–Foxtrot, and lower-case "echo" to show that capitals sort first.
TarvikBrain lettered(std::vector<TarvikEdge> edges)
{
    TarvikBrain brain;
    brain.components = {component("a", "Alpha"), component("b", "Bravo"), component("c", "Charlie"),
                        component("d", "Delta"), component("e", "echo"),  component("f", "Foxtrot")};
    brain.edges = std::move(edges);
    return brain;
}

// A summary lists a component's outgoing relations grouped by kind or, when it has none, says how
// many components use it. Self edges count in neither. With b using a twice and the unknown zz
// using it once, the number is 1.
TEST(SystemPresentationTest, EdgeSummaryListsOutgoingRelationsByKindWithinTheLimit)
{
    // In the case of five calls the names sort as Bravo, Charlie, Delta, Foxtrot, echo; a limit of
    // 3 keeps the first three and leaves 5 - 3 = 2 for the tail.
    const struct {
        const char* what;
        TarvikBrain brain;
        std::size_t limit;
        std::string expected;
    } cases[] = {
        {"only a self edge, nothing uses it", lettered({edge("a", "a")}), 3, TarvikL10n::s("system.edge.none")},
        {"a self edge and users: a component, the same one again, an unknown id",
         lettered({edge("a", "a"), edge("b", "a"), edge("b", "a", Kind::reads), edge("zz", "a")}), 3,
         TarvikL10n::s("system.edge.usedby", {1LL})},
        {"an unknown target shows verbatim", lettered({edge("a", "ghost-id"), edge("a", "b")}), 3,
         verb(Kind::calls) + "Bravo, ghost-id"},
        {"five calls with a limit of 3, capitals first",
         lettered({edge("a", "e"), edge("a", "f"), edge("a", "d"), edge("a", "c"), edge("a", "b")}), 3,
         verb(Kind::calls) + "Bravo, Charlie, Delta" + more(2)},
        {"exactly three: no tail", lettered({edge("a", "d"), edge("a", "c"), edge("a", "b")}), 3,
         verb(Kind::calls) + "Bravo, Charlie, Delta"},
        {"depends before tests, whatever the brain's order",
         lettered({edge("a", "c", Kind::tests), edge("a", "b", Kind::depends)}), 3,
         verb(Kind::depends) + "Bravo \u00B7 " + verb(Kind::tests) + "Charlie"},
        {"a target named twice counts twice", lettered({edge("a", "b"), edge("a", "b")}), 1,
         verb(Kind::calls) + "Bravo" + more(1)},
        {"a limit of 0 keeps no names", lettered({edge("a", "b")}), 0, verb(Kind::calls) + more(1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TarvikSystemPresentation::edgeSummary("a", c.brain, c.limit), c.expected) << c.what;
        // The screen's one-pass summaries say the same for every component.
        const auto all = TarvikSystemPresentation::edgeSummaries(c.brain, c.limit);
        // at() throws for a missing id, so edgeSummaries needs an entry even for a component that
        // no edge touches.
        for (const TarvikComponent& each : c.brain.components)
            EXPECT_EQ(all.at(each.id), TarvikSystemPresentation::edgeSummary(each.id, c.brain, c.limit))
                << c.what << ": " << each.id;
    }
}

// Both lists leave out the component itself and ids that name no component, whereas edgeSummary
// prints an unknown target as it stands. The kind does not matter: a tests edge makes a dependency
// just as a calls edge does.
TEST(SystemPresentationTest, UsedByAndDependsOnNameEachComponentOnceByName)
{
    const TarvikBrain brain = lettered({edge("e", "a", Kind::calls), edge("e", "a", Kind::reads), edge("c", "a"),
                                        edge("ghost", "a"), edge("a", "a"), edge("a", "f"), edge("a", "ghost"),
                                        edge("a", "b", Kind::tests)});
    const auto names = [](const std::vector<TarvikComponent>& components) {
        std::vector<std::string> listed;
        for (const auto& each : components)
            listed.push_back(each.name);
        return listed;
    };
    // echo uses a through two edges, calls and reads, and is still listed once.
    EXPECT_EQ(names(TarvikSystemPresentation::usedBy("a", brain)), (std::vector<std::string>{"Charlie", "echo"}));
    EXPECT_EQ(names(TarvikSystemPresentation::dependsOn("a", brain)), (std::vector<std::string>{"Bravo", "Foxtrot"}));
}

// Components whose references are b, a and none, in that order.
TarvikBrain staleBrain(std::optional<std::string> sourceRef)
{
    TarvikBrain brain;
    brain.sourceRef = std::move(sourceRef);
    brain.components = {component("x", "X", "b"), component("y", "Y", "a"), component("z", "Z")};
    return brain;
}

// The number counts stale entries, and the reference is chosen among the components of those
// entries. x carries b and y carries a, so with both stale the text says 2 and a, although x comes
// first.
TEST(SystemPresentationTest, StalenessCountsEveryStaleEntryAndNamesTheOldestReference)
{
    using State = TarvikBrainState;
    // The table below holds references to these two brains, so they have to be declared before it
    // and outlive it.
    const TarvikBrain brain = staleBrain("main");
    const TarvikBrain withoutRef = staleBrain(std::nullopt);
    // Expected where neither a stale component nor the brain has a reference, as with "gone" and
    // "z" in the last case.
    const std::string unknown = TarvikL10n::s("system.ref.unknown");
    const struct {
        const char* what;
        const TarvikBrain& brain;
        std::map<std::string, State> states;
        std::string expected;
    } cases[] = {
        {"nothing stale", brain, {{"x", State::verified}}, TarvikL10n::s("system.unverified.none", {"main"})},
        {"nothing stale, no reference", withoutRef, {}, TarvikL10n::s("system.unverified.none", {unknown})},
        {"references b then a",
         brain,
         {{"x", State::unverified}, {"y", State::orphaned}},
         TarvikL10n::s("system.unverified.some", {2LL, "a"})},
        {"stale without a reference: the brain's",
         brain,
         {{"z", State::unverified}},
         TarvikL10n::s("system.unverified.some", {1LL, "main"})},
        {"an id that is no component counts but names nothing",
         withoutRef,
         {{"gone", State::orphaned}, {"z", State::unverified}},
         TarvikL10n::s("system.unverified.some", {2LL, unknown})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikSystemPresentation::staleness(c.brain, c.states), c.expected) << c.what;
}

TEST(SystemPresentationTest, MarkRingsAreDrawnInProportionToTheirSize)
{
    // The width is an optional: at size 9 a derived mark gets 2 and an inferred one 1, while a
    // stated mark has no width and must give nullopt rather than 0.
    EXPECT_EQ(TarvikProvenanceMark::lineWidth(TarvikProvenanceKind::derived, 9), 2.0);
    EXPECT_EQ(TarvikProvenanceMark::lineWidth(TarvikProvenanceKind::inferred, 9), 1.0);
    EXPECT_EQ(TarvikProvenanceMark::lineWidth(TarvikProvenanceKind::stated, 9), std::nullopt);
}

} // namespace system_presentation_tests
