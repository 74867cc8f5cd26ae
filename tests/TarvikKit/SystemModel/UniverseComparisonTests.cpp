/*
 * Covers scoring, ranking and explaining universes against one another. `score` reads a universe's
 * brain and yields axes, each with a measure, the text of its basis and a flag for which direction
 * is better. `leader` then picks one winner on an axis from several scores, and `explain` turns
 * two scores into sentences. The helpers enter this path at different points: `universe` builds
 * input for `score`, while `scored` skips the scoring and gives `leader` a single axis with a
 * chosen value.
 */
#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/SystemModel/UniverseComparison.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace universe_comparison_tests {

using Strings = std::vector<std::string>;

// Components are named c0, c1 and so on, and each has one test, so nothing counts as untested
// until a test clears it. The edges run from c0 to x0, x1 and so on, ids that no component holds,
// so they raise coupling without adding parts.
TarvikUniverse universe(std::string name, std::size_t components, std::size_t edges = 0)
{
    // Braced initialisers run left to right, so the id is built from `name` before `name` is moved
    // from. Swapping these two would build the id from a moved-from string.
    TarvikUniverse made{"id-" + name, std::move(name), "", {}, std::nullopt, {}, {}};
    for (std::size_t index = 0; index < components; ++index)
        made.brain.components.push_back({.id = "c" + std::to_string(index), .tests = {"t"}});
    for (std::size_t index = 0; index < edges; ++index)
        made.brain.edges.push_back({.from = "c0", .to = "x" + std::to_string(index)});
    return made;
}

TarvikUniverseScore scored(std::string name, std::string axis, double value, bool lowerIsBetter)
{
    return {"id-" + name, name, {{std::move(axis), "Parts", TarvikMeasure::derived(value, "basis"), lowerIsBetter}}};
}

// One brain is altered so that the axes can be told apart, and an empty brain then shows that the
// averages cope with having no components.
TEST(UniverseComparisonTest, ScoresTheSevenAxesOfABrain)
{
    // Four parts and six edges give a coupling of 6 / 4 = 1.5. Clearing c1's tests makes one
    // untested part, and marking c2 external makes one outside part. Decisions and constraints are
    // only counted, so blank ones from `resize` are enough.
    auto shop = universe("Shop", 4, 6);
    shop.brain.components[1].tests.clear();
    shop.brain.components[2].kind = TarvikComponentKind::external;
    shop.brain.decisions.resize(2);
    shop.brain.constraints.resize(3);
    const auto score = TarvikUniverseComparison::score(shop);
    EXPECT_EQ(score.id, "id-Shop");
    EXPECT_EQ(score.universe, "Shop");
    Strings ids;
    for (const auto& axis : score.axes)
        ids.push_back(axis.id);
    EXPECT_EQ(ids, (Strings{"parts", "coupling", "untested", "decided", "constraints", "outside", "blast"}));
    EXPECT_EQ(score.axis("coupling")->measure,
              TarvikMeasure::derived(1.5, "dependencies \u00f7 components (6 \u00f7 4)"));
    // Blast is 1 although c0 has six edges: impact travels from a part to those that depend on it,
    // and nothing depends on c0 to c3, so each change reaches just the part itself.
    const struct {
        const char* id;
        double value;
        bool lowerIsBetter;
    } expected[] = {{"parts", 4, true},        {"untested", 1, true}, {"decided", 2, false},
                    {"constraints", 3, false}, {"outside", 1, true},  {"blast", 1, true}};
    for (const auto& e : expected) {
        // `axis` gives a null pointer for an unknown id, so this has to stop the test before the
        // next lines dereference it.
        ASSERT_NE(score.axis(e.id), nullptr) << e.id;
        EXPECT_EQ(score.axis(e.id)->measure.value, e.value) << e.id;
        EXPECT_EQ(score.axis(e.id)->lowerIsBetter, e.lowerIsBetter) << e.id;
    }
    EXPECT_EQ(score.axis("nothing"), nullptr);

    // Coupling and blast would divide by zero here. They come back as a counted 0 with a basis
    // text of their own instead of a derived value.
    const auto empty = TarvikUniverseComparison::score(universe("Empty", 0));
    EXPECT_EQ(empty.axis("parts")->measure, TarvikMeasure::counted(0, "components in this universe"));
    EXPECT_EQ(empty.axis("coupling")->measure, TarvikMeasure::counted(0, "no components to connect"));
    EXPECT_EQ(empty.axis("blast")->measure, TarvikMeasure::counted(0, "nothing to change"));
    // Neither count can be negative, so a sum of zero proves that both are zero.
    EXPECT_EQ(empty.axis("untested")->measure.value + empty.axis("outside")->measure.value, 0);

    EXPECT_EQ(TarvikUniverseComparison::compare({shop, universe("Empty", 0)}).size(), 2u);
}

// The average is the number of parts reached, the changed one included, summed over the components
// and divided by how many there are.
TEST(UniverseComparisonTest, BlastRadiusAveragesWhatChangingEachPartReaches)
{
    TarvikBrain chain;
    chain.components = {{.id = "a"}, {.id = "b"}, {.id = "c"}};
    chain.edges = {{.from = "a", .to = "b"}, {.from = "b", .to = "c"}};
    // Changing a reaches only a, changing b reaches b and a, and changing c reaches all three: (1
    // + 2 + 3) / 3 = 2.
    EXPECT_EQ(TarvikUniverseComparison::blastRadius(chain),
              TarvikMeasure::derived(2, "parts reached on average by changing one of 3"));

    // A self edge reaches nothing more; an edge from an id no component holds reaches that id, as
    // the impact analysis counts it; an id given twice is changed twice.
    TarvikBrain odd;
    odd.components = {{.id = "a"}, {.id = "b"}, {.id = "a"}};
    odd.edges = {{.from = "a", .to = "a"}, {.from = "ghost", .to = "b"}, {.from = "b", .to = "a"}};
    // The analyser serves as the reference, so the two ways of counting cannot drift apart
    // unnoticed. The sums are whole numbers held exactly, which is why the result of one division
    // can be compared with plain equality.
    double expected = 0;
    for (const auto& component : odd.components)
        expected += static_cast<double>(
            TarvikImpactAnalyser::analyse("change", {component.id}, {}, odd, TarvikFileView::unknown()).reached.size());
    EXPECT_EQ(TarvikUniverseComparison::blastRadius(odd).value, expected / 3);
    // Fixed numbers guard against both sides changing together. Changing a reaches a, b and ghost;
    // changing b reaches b and ghost; the second a repeats the first. That makes 8 over 3
    // components.
    EXPECT_EQ(expected, 3 + 2 + 3);
}

TEST(UniverseComparisonTest, LeaderNeedsAClearBestValue)
{
    // The lead is measured against the runner-up, not against the last: A has 3 and the next best
    // is C with 4, so the margin is 1. B's 5 plays no part.
    const std::vector<TarvikUniverseScore> three{scored("A", "parts", 3, true), scored("B", "parts", 5, true),
                                                 scored("C", "parts", 4, true)};
    EXPECT_EQ(TarvikUniverseComparison::leader("parts", three), (TarvikUniverseComparison::Leader{"A", 1}));
    // Where higher is better the order turns round, yet the margin stays positive: 5 - 3 = 2.
    const std::vector<TarvikUniverseScore> higher{scored("A", "decided", 3, false), scored("B", "decided", 5, false)};
    EXPECT_EQ(TarvikUniverseComparison::leader("decided", higher), (TarvikUniverseComparison::Leader{"B", 2}));

    // Cases without a leader: nobody to compare with, a shared best value that C's 9 cannot
    // settle, an axis missing from the scores, and NaN, for which every ordering comparison is
    // false.
    const struct {
        const char* name;
        std::vector<TarvikUniverseScore> among;
    } none[] = {{"one score", {scored("A", "parts", 3, true)}},
                {"a tie at the top",
                 {scored("A", "parts", 3, true), scored("B", "parts", 3, true), scored("C", "parts", 9, true)}},
                {"no such axis", {scored("A", "other", 3, true), scored("B", "other", 4, true)}},
                {"not a number", {scored("A", "parts", std::nan(""), true), scored("B", "parts", std::nan(""), true)}}};
    for (const auto& c : none)
        EXPECT_EQ(TarvikUniverseComparison::leader("parts", c.among), std::nullopt) << c.name;
}

TEST(UniverseComparisonTest, ExplainsEveryAxisThatDiffers)
{
    const auto lean = TarvikUniverseComparison::score(universe("Lean", 12));
    const auto wide = TarvikUniverseComparison::score(universe("Wide", 15));
    const auto sentences = TarvikUniverseComparison::explain(lean, wide);
    ASSERT_FALSE(sentences.empty());
    // Fewer parts is better, so 12 is ahead of 15. Both values are printed with two decimals and
    // the basis text closes the sentence. Swapping the arguments swaps the subject, as the next
    // check shows.
    EXPECT_EQ(sentences[0], "Lean is ahead on parts: 12.00 against 15.00 \u2014 components in this universe.");
    EXPECT_EQ(TarvikUniverseComparison::explain(wide, lean)[0],
              "Wide is behind on parts: 15.00 against 12.00 \u2014 components in this universe.");

    // Tiny differences are treated as equal: 0.00005 gives no sentence while 0.001 does. The
    // cut-off applies to the raw values, not the printed ones, so 1 against 0.999 is reported
    // although both show as 1.00.
    const struct {
        double difference;
        Strings expected;
    } cases[] = {{0.00005, {}}, {0.001, {"A is behind on blast radius: 1.00 against 1.00 \u2014 basis."}}};
    for (const auto& c : cases) {
        const TarvikUniverseScore a{"a", "A", {{"blast", "Blast radius", TarvikMeasure::derived(1, "basis"), true}}};
        const TarvikUniverseScore b{
            "b", "B", {{"blast", "Blast radius", TarvikMeasure::derived(1 - c.difference, "basis"), true}}};
        EXPECT_EQ(TarvikUniverseComparison::explain(a, b), c.expected) << c.difference;
    }
    const TarvikUniverseScore lonely{"a", "A", {{"own", "Own", TarvikMeasure::derived(1, "b"), true}}};
    EXPECT_TRUE(TarvikUniverseComparison::explain(lonely, wide).empty()) << "an axis the other lacks says nothing";
}

} // namespace universe_comparison_tests
