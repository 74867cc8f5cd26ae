/*
 * Checks the questions asked of a brain in memory: the state of its components, lookups, grouping,
 * text matching, and the impact of a change. The helpers build components and edges with just the
 * fields a case needs, and the tests put them straight into a TarvikBrain. The impact tests hand
 * entry ids to TarvikImpactAnalyser, which follows edges from a component back to those that
 * depend on it and derives tests, decisions and a risk from what it reaches. The order of results
 * is checked throughout, so a change in order shows up as a failure.
 */
#include "TarvikKit/Brain/Brain.hpp"
#include "TarvikKit/Brain/ImpactAnalyser.hpp"

#include <gtest/gtest.h>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace brain_query_tests {

using Kind = TarvikComponentKind;
using State = TarvikBrainState;

// The default provenance counts as verified, so a component is out of date in these tests just
// when stale() is passed in.
TarvikComponent component(std::string id, std::string name, Kind kind = Kind::model,
                          std::vector<std::string> tests = {}, TarvikProvenance provenance = {})
{
    return {std::move(id), std::move(name), kind, "", {}, std::move(tests), {}, std::move(provenance)};
}

// An edge runs from the dependent to what it depends on: edge("C", "A") says that C needs A. The
// defaults, derived and with one piece of evidence, make it drawable.
TarvikEdge edge(std::string from, std::string to, TarvikEdgeKind kind = TarvikEdgeKind::depends,
                std::vector<std::string> evidence = {"x.ts:1"},
                TarvikProvenanceKind provenance = TarvikProvenanceKind::derived)
{
    return {std::move(from), std::move(to), kind, std::move(evidence), {provenance, {}, {}, {}, {}}};
}

std::vector<std::string> idsOf(const std::vector<TarvikComponent>& components)
{
    std::vector<std::string> ids;
    for (const auto& each : components)
        ids.push_back(each.id);
    return ids;
}

// A derived fact whose file has changed since it was recorded.
TarvikProvenance stale()
{
    return {TarvikProvenanceKind::derived, {}, {}, "sha256:old", {"auth.ts"}};
}

TEST(BrainQueryTest, StatesKeepOneEntryPerIdAndLookupsFindTheFirst)
{
    TarvikBrain brain;
    // Two components share an id, the first out of date and the second current. The map has room
    // for one of them, and the expected state is that of the second.
    brain.components = {component("auth", "Auth", Kind::service, {}, stale()), component("auth", "Auth again")};
    const auto view = TarvikFileView::known({{"auth.ts", "new"}});
    EXPECT_EQ(brain.states(view), (std::map<std::string, State>{{"auth", State::verified}}));
    EXPECT_EQ(brain.unverifiedCount(view), 0u);
    // With the second gone, the state of the first shows through and the count rises to one.
    brain.components.pop_back();
    EXPECT_EQ(brain.unverifiedCount(view), 1u);
    EXPECT_EQ(brain.unverifiedCount(TarvikFileView::unknown()), 0u);
    brain.components.push_back(component("auth", "Second"));
    ASSERT_TRUE(brain.component("auth"));
    // Lookup by id takes the first component, while the state above came from the later one, so
    // with duplicate ids the two can describe different components.
    EXPECT_EQ(brain.component("auth")->name, "Auth");
    // Ids are matched with their case; "Auth" is a name here, not an id.
    EXPECT_FALSE(brain.component("Auth"));
    EXPECT_TRUE(TarvikBrain{}.states(view).empty());
    EXPECT_TRUE(TarvikBrain{}.componentsByKind().empty());
}

TEST(BrainQueryTest, FanInGroupsAndDrawableEdges)
{
    TarvikBrain brain;
    brain.components = {component("bill", "Billing", Kind::service), component("m", "Money"),
                        component("auth", "Auth", Kind::service), component("audit", "Audit", Kind::service),
                        component("v", "View", Kind::ui)};
    brain.edges = {edge("a", "a"),
                   edge("v", "auth"),
                   edge("m", "auth", TarvikEdgeKind::calls),
                   edge("v", "audit"),
                   edge("m", "audit"),
                   edge("v", "ghost"),
                   edge("v", "m", TarvikEdgeKind::depends, {"v.ts:2"}, TarvikProvenanceKind::inferred),
                   edge("m", "v", TarvikEdgeKind::depends, {}),
                   edge("bill", "m", TarvikEdgeKind::depends, {"b:1"}, TarvikProvenanceKind::stated)};
    const auto fanIn = brain.fanIn();
    EXPECT_FALSE(fanIn.contains("a")) << "an edge to itself adds nothing";
    EXPECT_EQ(fanIn.at("auth"), 2u);
    // "ghost" is no component, yet it has an entry, so a key of this map cannot be assumed to
    // exist as a component.
    EXPECT_EQ(fanIn.at("ghost"), 1u);
    const auto groups = brain.componentsByKind();
    // Kinds without components get no group, and the groups come in a fixed order: ui before
    // service before model, although a service was added first.
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].kind, Kind::ui);
    EXPECT_EQ(groups[1].kind, Kind::service);
    // Sorted within the group; they were added as bill, auth, audit.
    EXPECT_EQ(idsOf(groups[1].components), (std::vector<std::string>{"audit", "auth", "bill"}));
    EXPECT_EQ(groups[2].kind, Kind::model);
    const auto drawn = brain.drawableEdges();
    // Nine edges less two leaves seven. The edge to itself and the one to "ghost" are still among
    // them, so code that draws has to cope with an end that has no component.
    EXPECT_EQ(drawn.size(), brain.edges.size() - 2) << "the inferred edge and the one without evidence are left out";
    EXPECT_EQ(drawn.back().from, "bill");
}

TEST(BrainQueryTest, ComponentsMatchingByNameIdOrEveryWord)
{
    TarvikBrain brain;
    // The component with empty name and id is there as a trap: an empty text is contained in any
    // other, so without a special case it would match each query.
    brain.components = {component("pg", "Payment Gateway"), component("gw", "Gateway"),
                        component("ledger", "Payment Ledger"), component("billing", "Invoices"), component("", "")};
    // A component is found if the text contains its name or id, or has all the words of its name
    // in any order. "Gateway for the PAYMENT" finds "Payment Gateway" by its words, while the
    // ledger lacks one word. "rebilling" contains the id "billing". The reverse does not hold:
    // "pay" is merely part of a name and finds nothing.
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"please change the payment gateway", {"pg", "gw"}},
        {"payment-gateway", {"pg", "gw"}},
        {"Gateway for the PAYMENT", {"pg", "gw"}},
        {"pay", {}},
        {"rebilling", {"billing"}},
        {"", {}},
        {"?!", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(brain.componentsMatching(c.text)), c.found) << c.text;
}

TEST(ImpactTest, WalksDependentsOnceByShortestPathAndEarliestEntry)
{
    TarvikBrain brain;
    brain.components = {component("A", "A", Kind::model, {"a-test"}), component("B", "B", Kind::model, {"b-test"}),
                        component("C", "C", Kind::model, {"c-test"}), component("D", "D", Kind::model, {"d-test"}),
                        component("T", "T")};
    brain.components[3].paths = {"d.ts"};
    brain.components[4].paths = {"tests/a.test.ts"};
    // C depends on A and B; D on C and A; A and B on each other; T tests C; an edge to itself.
    brain.edges = {edge("C", "A"), edge("C", "B"), edge("D", "C"), edge("D", "A"),
                   edge("A", "B"), edge("B", "A"), edge("A", "A"), edge("T", "C", TarvikEdgeKind::tests)};
    brain.decisions = {{"d-2", "", TarvikDecisionStatus::active, {}, {}, "", {}, {}, {"D"}, {}},
                       {"d-1", "", TarvikDecisionStatus::superseded, {}, {}, "", {}, {}, {"A"}, {}},
                       {"d-3", "", TarvikDecisionStatus::active, {}, {}, "", {}, {}, {}, {}}};
    // Links between components and decisions are followed from both ends: B names d-3, which lists
    // no components itself. "nope" exists nowhere and has to be ignored.
    brain.components[1].decisions = {"d-3", "d-1", "nope"};

    const TarvikImpact impact = TarvikImpactAnalyser::analyse("change", {"A", "ghost", "B", "A"}, {"x"}, brain,
                                                              TarvikFileView::unknown());
    // The entry list keeps the repeated A, although A is reached just once below.
    EXPECT_EQ(impact.entry, (std::vector<std::string>{"A", "B", "A"}));
    // What the caller already knew to be unresolved comes first, then the entry ids that have no
    // component.
    EXPECT_EQ(impact.unresolved, (std::vector<std::string>{"x", "ghost"}));
    // Entries are at distance 0. C could come from A or B and takes A, the earlier entry. D is one
    // step from A and two by way of C, so the shorter path counts. The edges between A and B, and
    // from A to itself, add nothing, because both are already reached.
    const std::vector<TarvikReach> reached{{"A", 0, std::nullopt, State::verified},
                                           {"B", 0, std::nullopt, State::verified},
                                           {"C", 1, "A", State::verified},
                                           {"D", 1, "A", State::verified},
                                           {"T", 2, "C", State::verified}};
    EXPECT_EQ(impact.reached, reached);
    // T lists no tests of its own, yet its path appears as one; D's path "d.ts" does not.
    EXPECT_EQ(impact.tests, (std::vector<std::string>{"a-test", "b-test", "c-test", "d-test", "tests/a.test.ts"}));
    // d-1 concerns A and is named by B, but it is superseded and so left out.
    EXPECT_EQ(impact.decisions, (std::vector<std::string>{"d-2", "d-3"}));
    EXPECT_EQ(impact.prediction(), (TarvikPrediction{5, 5, "high"}));
}

TEST(ImpactTest, RiskLevelsAndTheirDominantFactor)
{
    // The untested and the out-of-date components are both taken from index 0 upwards, so they
    // overlap, and entries() picks from the same end. A case therefore reaches all of its bad
    // components as long as it reaches at least that many. There are no edges, so the reach is
    // exactly the entries.
    const auto brainOf = [](std::size_t size, std::size_t untested, std::size_t staleCount) {
        TarvikBrain brain;
        for (std::size_t index = 0; index < size; ++index) {
            const std::string id = "c" + std::to_string(index);
            brain.components.push_back(component(
                id, id, Kind::model, index < untested ? std::vector<std::string>{} : std::vector<std::string>{"t"},
                index < staleCount ? stale() : TarvikProvenance{}));
        }
        return brain;
    };
    const auto entries = [](std::size_t count) {
        std::vector<std::string> ids;
        for (std::size_t index = 0; index < count; ++index)
            ids.push_back("c" + std::to_string(index));
        return ids;
    };
    const auto view = TarvikFileView::known({{"auth.ts", "new"}});
    using Level = TarvikRisk::Level;
    using Factor = TarvikRisk::Factor;
    // One of ten reached is medium and one of eleven is low, so a tenth is the border. The level
    // does not follow the share alone: five untested of forty and one of eight are both 12.5
    // percent, yet the first is high and the second medium. When factors tie, or nothing is
    // reached, fan-in is named.
    const struct {
        const char* name;
        std::size_t size, untested, stale, reached;
        Level level;
        Factor dominant;
    } cases[] = {
        {"nothing reached", 4, 0, 0, 0, Level::low, Factor::fanIn},
        {"one of one", 1, 0, 0, 1, Level::high, Factor::fanIn},
        {"one of ten", 10, 0, 0, 1, Level::medium, Factor::fanIn},
        {"one of eleven", 11, 0, 0, 1, Level::low, Factor::fanIn},
        {"one untested of forty", 40, 1, 0, 1, Level::low, Factor::untested},
        {"four untested of forty", 40, 4, 0, 4, Level::medium, Factor::untested},
        {"five untested of forty", 40, 5, 0, 5, Level::high, Factor::untested},
        {"one untested of eight", 8, 1, 0, 1, Level::medium, Factor::untested},
        {"two untested of eight", 8, 2, 0, 2, Level::high, Factor::untested},
        {"fan-in and untested tie", 40, 2, 0, 4, Level::medium, Factor::fanIn},
        {"unverified strictly highest", 40, 0, 6, 6, Level::high, Factor::unverified},
    };
    for (const auto& c : cases) {
        const TarvikBrain brain = brainOf(c.size, c.untested, c.stale);
        const TarvikRisk risk = TarvikImpactAnalyser::analyse("", entries(c.reached), {}, brain, view).risk;
        EXPECT_EQ(risk.level, c.level) << c.name;
        EXPECT_EQ(risk.dominant, c.dominant) << c.name;
        EXPECT_EQ(risk.totalComponents, static_cast<std::int64_t>(c.size)) << c.name;
        EXPECT_EQ(risk.reachedCount, static_cast<std::int64_t>(c.reached)) << c.name;
    }
}

} // namespace brain_query_tests
