/*
 * Turns a component of a brain into a living part with six facet views and checks what each view
 * gathers. TarvikLivingModel::part looks the component up by id, then fills the views from its own
 * fields, from decisions, constraints and edges, and from the exercises passed in. A view holds
 * either entries or a sentence saying what is absent, and coverage is the share of views that have
 * entries. TarvikLivingModel::drift builds the parts for the whole brain and puts the least
 * covered first.
 */
#include "TarvikKit/SystemModel/LivingModel.hpp"

#include <gtest/gtest.h>

namespace living_model_tests {

using Facet = TarvikFacet;
using TarvikLivingModel::Exercise;

// The default kind is service, which matters for the design view: a component must be ui to be
// listed there as a user of the part.
TarvikComponent livingComponent(std::string id, std::string name,
                                TarvikComponentKind kind = TarvikComponentKind::service)
{
    return {.id = std::move(id), .name = std::move(name), .kind = kind};
}

// The edge reads as from using to, so a part's dependencies are the targets of edges that start at
// it.
TarvikEdge livingEdge(std::string from, std::string to)
{
    return {.from = std::move(from), .to = std::move(to), .kind = TarvikEdgeKind::calls};
}

// The facet must be among the part's views, since view gives a null pointer for one that is not.
// Returning a copy lets callers pass a temporary part and keep the entries after it is gone.
std::vector<std::string> entriesOf(const TarvikLivingPart& part, Facet facet)
{
    return part.view(facet)->entries;
}

// Summary and paths fill two of the six views, product and code; the other four must each explain
// their gap in their own words.
TEST(LivingModelTest, AComponentWithOnlyASummaryAndPathsShowsTheOtherFourGaps)
{
    TarvikComponent checkout = livingComponent("c", "Checkout");
    checkout.summary = "Takes the money";
    // The paths are given out of alphabetical order so that sorting them would show up in the code
    // view.
    checkout.paths = {"src/b.ts", "src/a.ts"};
    TarvikBrain brain;
    brain.components = {checkout};

    const auto part = TarvikLivingModel::part("c", brain, {});
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(part);
    EXPECT_EQ(part->name, "Checkout");
    ASSERT_EQ(part->facets.size(), 6u);
    // The views follow tarvikFacetWalk position by position, whether or not they have entries.
    for (std::size_t at = 0; at < 6; ++at)
        EXPECT_EQ(part->facets[at].facet, tarvikFacetWalk[at]);
    EXPECT_EQ(entriesOf(*part, Facet::product), std::vector<std::string>{"Takes the money"});
    EXPECT_EQ(entriesOf(*part, Facet::code), (std::vector<std::string>{"src/b.ts", "src/a.ts"})) << "stored order";
    const std::pair<Facet, const char*> gaps[] = {
        {Facet::design, "No screen uses this yet."},
        {Facet::system, "Nothing recorded that this depends on."},
        {Facet::tests, "Nothing checks this."},
        {Facet::runtime, "Nobody has worked this yet \u2014 not you, and no agent."}};
    // An empty view is still in the part; it is told from a filled one by isPresent and by its
    // absence sentence.
    for (const auto& [facet, sentence] : gaps) {
        EXPECT_FALSE(part->view(facet)->isPresent());
        EXPECT_EQ(part->view(facet)->absence, sentence);
    }
    EXPECT_EQ(part->view(Facet::product)->absence, std::nullopt);
    EXPECT_EQ(part->view(Facet::design)->id, "design");

    // Coverage is marked as derived and has no spread: it is a plain count, 2 filled views out of
    // 6, or about 0.33.
    const TarvikMeasure coverage = part->coverage();
    EXPECT_EQ(coverage.origin, TarvikMeasureOrigin::derived);
    EXPECT_DOUBLE_EQ(coverage.value, 2.0 / 6.0);
    EXPECT_EQ(coverage.basis, "2 of 6 views recorded");
    EXPECT_EQ(coverage.spread, std::nullopt);

    // An unknown id gives no part at all, which differs from a known component with nothing
    // recorded, whose part exists with coverage 0.
    EXPECT_EQ(TarvikLivingModel::part("missing", brain, {}), std::nullopt);
    const auto bare = TarvikLivingModel::part("c", TarvikBrain{.components = {livingComponent("c", "Bare")}}, {});
    EXPECT_EQ(bare->coverage().value, 0);
    EXPECT_EQ(bare->view(Facet::product)->absence, "No one has said what this is for.");
    EXPECT_EQ(bare->view(Facet::code)->absence,
              "No file is linked to this part \u2014 it exists in the model and not on disk.");
}

// Product takes the decisions that name the component's id, and system takes its edge targets
// followed by the constraints that mention its name.
TEST(LivingModelTest, ProductAndSystemGatherDecisionsRulesAndDependencies)
{
    TarvikBrain brain;
    brain.components = {livingComponent("c", "Checkout"), livingComponent("p", "Payments"),
                        livingComponent("a", "Audit")};
    // Stored oldest first with another component's decision in between: d3 (date 20) must come
    // before d1 (date 10), and d2 is left out although it is the newest.
    brain.decisions = {
        {.id = "d1", .title = "Old", .date = tarvik::Date{10}, .why = "was first", .components = {"c"}},
        {.id = "d2", .title = "Other", .date = tarvik::Date{30}, .why = "not ours", .components = {"p"}},
        {.id = "d3", .title = "New", .date = tarvik::Date{20}, .why = "came later", .components = {"c"}}};
    // A rule belongs to the part when its statement contains the part's name in whatever case, so
    // r1 and r3 match. r2 names a dependency, Payments, and is not taken over from it.
    brain.constraints = {{.id = "r1", .statement = "CHECKOUT answers within a second"},
                         {.id = "r2", .statement = "Payments are logged"},
                         {.id = "r3", .statement = "A checkout never retries"}};
    // Two edges to one target list it twice; targets are sorted; edges into the part are not its own.
    brain.edges = {livingEdge("c", "p"), livingEdge("c", "a"), livingEdge("c", "p"), livingEdge("p", "c")};

    const auto part = TarvikLivingModel::part("c", brain, {});
    EXPECT_EQ(entriesOf(*part, Facet::product),
              (std::vector<std::string>{"Decision: New \u2014 came later", "Decision: Old \u2014 was first"}));
    // Dependencies appear by id, not by name, and come before the rules, which keep their stored
    // order.
    EXPECT_EQ(entriesOf(*part, Facet::system),
              (std::vector<std::string>{"a", "p", "p", "Rule: CHECKOUT answers within a second",
                                        "Rule: A checkout never retries"}));
}

// Looks at edges into the part and keeps those from other ui components, shown by name.
TEST(LivingModelTest, DesignListsOnlyOtherScreensThatUseThePart)
{
    using Kind = TarvikComponentKind;
    TarvikBrain brain;
    brain.components = {livingComponent("part", "Cart", Kind::ui), livingComponent("s2", "Summary", Kind::ui),
                        livingComponent("s1", "Basket", Kind::ui), livingComponent("svc", "Sync", Kind::service),
                        livingComponent("idle", "Idle", Kind::ui)};
    // The self edge and the service's edge are dropped, and idle is used by the part rather than
    // using it. The doubled edge from s1 gives Basket once, unlike the system view, where a
    // doubled target stays doubled.
    brain.edges = {livingEdge("part", "part"), livingEdge("s2", "part"), livingEdge("svc", "part"),
                   livingEdge("s1", "part"),   livingEdge("s1", "part"), livingEdge("part", "idle")};
    EXPECT_EQ(entriesOf(*TarvikLivingModel::part("part", brain, {}), Facet::design),
              (std::vector<std::string>{"Basket", "Summary"}));
}

// An exercise is matched to the part by comparing its screen text with the component's name,
// ignoring case.
TEST(LivingModelTest, RuntimeListsMatchingExercisesNewestFirst)
{
    TarvikBrain brain;
    brain.components = {livingComponent("c", "Checkout")};
    // The match works in both directions: "Check" is contained in "Checkout", and "checkout
    // BUTTON" contains it. Settings has the latest date but no match, so it must not appear.
    const std::vector<Exercise> exercised{{"Check", "Ada", tarvik::Date{100}},
                                          {"Settings", "Bob", tarvik::Date{300}},
                                          {"checkout BUTTON", "coder", tarvik::Date{200}}};
    const auto lines = entriesOf(*TarvikLivingModel::part("c", brain, exercised), Facet::runtime);
    ASSERT_EQ(lines.size(), 2u);
    // Only the text before the date is compared, which leaves the form of the date open; the size
    // check further down proves that something follows it.
    EXPECT_TRUE(lines[0].starts_with("coder worked \u201Ccheckout BUTTON\u201D \u2014 ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("Ada worked \u201C"
                                     "Check\u201D \u2014 "))
        << lines[1];
    EXPECT_GT(lines[1].size(), std::string("Ada worked \u201C"
                                           "Check\u201D \u2014 ")
                                   .size())
        << "the date follows";
}

// Parts are ordered by coverage first, and names decide between equal ones.
TEST(LivingModelTest, DriftListsTheLeastCoveredFirstThenByName)
{
    // Fills the first views in a fixed order, product, code, then tests, so recorded is also the
    // number of filled views for values from 0 to 3.
    const auto covered = [](std::string id, std::string name, int recorded) {
        TarvikComponent component = livingComponent(std::move(id), std::move(name));
        const std::vector<std::string> one{"x"};
        if (recorded > 0)
            component.summary = "for something";
        if (recorded > 1)
            component.paths = one;
        if (recorded > 2)
            component.tests = one;
        return component;
    };
    TarvikBrain brain;
    // Mid has 1 of 6 views and goes first; Alpha and Zeta tie at 3 of 6, so the name decides,
    // although Zeta is stored first.
    brain.components = {covered("z", "Zeta", 3), covered("m", "Mid", 1), covered("a", "Alpha", 3)};
    const auto parts = TarvikLivingModel::drift(brain, {});
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].id, "m");
    EXPECT_EQ(parts[1].id, "a");
    EXPECT_EQ(parts[2].id, "z");

    // A repeated id stands for its first component, as looking the id up does, and drift never stops on it.
    brain.components.push_back(covered("m", "Mid again", 3));
    const auto repeated = TarvikLivingModel::drift(brain, {});
    ASSERT_EQ(repeated.size(), 4u);
    // The second m would have 3 filled views on its own. Both entries are built from the first m
    // instead, so they are equal and share the front with 1 of 6.
    EXPECT_EQ(repeated[0], repeated[1]);
    EXPECT_EQ(repeated[0].name, "Mid");
}

// The constructor settles the absence: entries discard the sentence given, and without entries a
// general one is used if none was passed.
TEST(LivingModelTest, AFacetViewKeepsItsAbsenceOnlyWithoutEntries)
{
    EXPECT_EQ(TarvikFacetView(Facet::code, {}).absence, "Nothing recorded yet.");
    EXPECT_EQ(TarvikFacetView(Facet::code, {"a"}, "gap").absence, std::nullopt);
    EXPECT_EQ(TarvikFacetView(Facet::code, {}, "gap").absence, "gap");
    // A part made by hand may have fewer than six views; view then returns null for the others,
    // and coverage counts against the views it has.
    const TarvikLivingPart partial{"p", "P", {TarvikFacetView(Facet::code, {"a"})}};
    EXPECT_EQ(partial.view(Facet::tests), nullptr);
    EXPECT_EQ(partial.coverage().basis, "1 of 1 views recorded");
    EXPECT_EQ(TarvikLivingPart{}.coverage().value, 0) << "no views divide by one";
}

} // namespace living_model_tests
