/*
 * Checks what TarvikSimulation predicts from a brain's edges: how far a failure spreads, where
 * load gathers, and which predicted and measured values belong together. An edge runs from the
 * user to what it uses, so failure walks edges backwards from the origin while load adds up at
 * their targets. The last test repeats a load model and a universe comparison under a locale with
 * a decimal comma, because both put numbers into sentences. That locale is process-wide state and
 * has to be put back before the test can end.
 */
#include "Support/ScopedEnvironment.hpp"
#include "Support/TempFolder.hpp"
#include "TarvikKit/SystemModel/Simulation.hpp"
#include "TarvikKit/SystemModel/UniverseComparison.hpp"

#include <gtest/gtest.h>

#include <clocale>

namespace simulation_tests {

using Kind = TarvikEdgeKind;
using Strings = std::vector<std::string>;

// No name is set, so results can only be told apart by id; tests are a parameter because a part
// without them is reported as untested.
TarvikComponent part(std::string id, Strings tests = {})
{
    return {.id = std::move(id), .tests = std::move(tests)};
}

TarvikEdge edge(std::string from, std::string to, Kind kind = Kind::depends)
{
    return {.from = std::move(from), .to = std::move(to), .kind = kind};
}

// Keeps the model's order, so comparing the ids also checks the ranking.
Strings pointIDs(const TarvikLoadModel& model)
{
    Strings ids;
    for (const auto& point : model.points)
        ids.push_back(point.id);
    return ids;
}

// The affected parts are sorted by hops and then by id, with the origin itself at 0 hops.
TEST(SimulationTest, FailureFollowsDependentsAndListsTheUntested)
{
    TarvikBrain brain;
    // db and page have tests, so of the parts reached only api and job are untested; alone has
    // none either but no edge leads from it to db.
    brain.components = {part("db", {"t"}), part("api"), part("page", {"t"}), part("job"), part("alone")};
    // page reaches db along two paths; the shorter counts.
    brain.edges = {edge("api", "db"), edge("page", "api"), edge("page", "db"), edge("job", "api"), edge("ghost", "db")};
    const auto report = TarvikSimulation::failure("db", brain);
    EXPECT_EQ(report.origin, "db");
    // Must stop the test on a mismatch, since the loop below uses the same index for the five
    // expected pairs.
    ASSERT_EQ(report.count(), 5u);
    const std::pair<const char*, std::int64_t> expected[] = {
        {"db", 0}, {"api", 1}, {"ghost", 1}, {"page", 1}, {"job", 2}};
    for (std::size_t index = 0; index < report.affected.size(); ++index) {
        EXPECT_EQ(report.affected[index].componentID, expected[index].first);
        EXPECT_EQ(report.affected[index].hops, expected[index].second);
    }
    EXPECT_EQ(report.untestedInPath, (Strings{"api", "job"})) << "ids the brain does not know are skipped";

    // The origin belongs to its own path, so a part nobody uses still reports itself as affected
    // and untested.
    const auto alone = TarvikSimulation::failure("alone", brain);
    EXPECT_EQ(alone.count(), 1u);
    EXPECT_EQ(alone.untestedInPath, (Strings{"alone"}));
    // An unknown origin is kept in the report by name but affects nothing, not even itself.
    const auto unknown = TarvikSimulation::failure("nowhere", brain);
    EXPECT_EQ(unknown.origin, "nowhere");
    EXPECT_EQ(unknown.count(), 0u);
    EXPECT_TRUE(unknown.untestedInPath.empty());

    // Of an id given twice, the first component's tests decide.
    brain.components.push_back(part("api", {"t"}));
    EXPECT_EQ(TarvikSimulation::failure("db", brain).untestedInPath, (Strings{"api", "job"}));
}

// Arrivals are users times the summed weights of the edges into a target, and the spread is half
// of that.
TEST(SimulationTest, LoadWeighsEachEdgeKindAtItsTarget)
{
    TarvikBrain brain;
    // A calls edge and a depends edge together weigh 1.6, so 100 users give 160 arrivals with a
    // spread of 80.
    brain.edges = {edge("a", "core", Kind::calls), edge("b", "core", Kind::depends)};
    auto model = TarvikSimulation::underLoad(100, brain);
    EXPECT_EQ(model.users, 100);
    EXPECT_EQ(model.assumption, "one user action, weighted by how each dependency is used");
    ASSERT_EQ(model.points.size(), 1u);
    const auto& point = model.points[0];
    EXPECT_EQ(point.componentID, "core");
    EXPECT_EQ(point.fanIn, TarvikMeasure::counted(2, "components use core"));
    EXPECT_EQ(point.arrivals.origin, TarvikMeasureOrigin::estimated);
    EXPECT_DOUBLE_EQ(point.arrivals.value, 160);
    EXPECT_DOUBLE_EQ(*point.arrivals.spread, 80);
    // The basis is compared to the letter, so rewording the assumption or changing the number
    // format breaks this test.
    EXPECT_EQ(point.arrivals.basis, "100 users \u00d7 1.6 weighted readers, assuming one user action, weighted by "
                                    "how each dependency is used");

    // One reader, one user, a self edge counting like any other.
    brain.edges = {edge("solo", "solo", Kind::writes)};
    model = TarvikSimulation::underLoad(1, brain);
    ASSERT_EQ(model.points.size(), 1u);
    EXPECT_EQ(model.points[0].fanIn.value, 1);
    // "reader" is singular because one component reads, whatever the weight, while "users" stays
    // plural even for 1.
    EXPECT_TRUE(model.points[0].arrivals.basis.starts_with("1 users \u00d7 0.4 weighted reader, assuming"));

    // Implements and tests weigh nothing; configures a little.
    brain.edges = {edge("x", "impl", Kind::implements), edge("x", "tested", Kind::tests),
                   edge("x", "conf", Kind::configures)};
    model = TarvikSimulation::underLoad(10, brain);
    // A target whose weights add up to zero gets no point at all, instead of a point with zero
    // arrivals.
    EXPECT_EQ(pointIDs(model), (Strings{"conf"}));
    EXPECT_TRUE(model.points[0].arrivals.basis.starts_with("10 users \u00d7 0.1 weighted reader,"))
        << "0.05 shown with one decimal";

    EXPECT_TRUE(TarvikSimulation::underLoad(10, TarvikBrain{}).points.empty());
}

// Of eleven targets, eight are kept: p2, p1 and p0 are the lightest and fall away.
TEST(SimulationTest, KeepsTheEightHeaviestInWeightThenIdOrder)
{
    TarvikBrain brain;
    // p0 to p9 weigh 1 to 10 reads; a5 ties with p4 (weight 5) and sorts before it.
    for (int target = 0; target < 10; ++target)
        for (int reader = 0; reader <= target; ++reader)
            brain.edges.push_back(edge("r" + std::to_string(reader), "p" + std::to_string(target), Kind::reads));
    for (int reader = 0; reader < 5; ++reader)
        brain.edges.push_back(edge("r" + std::to_string(reader), "a5", Kind::reads));
    const auto busy = TarvikSimulation::underLoad(3, brain);
    EXPECT_EQ(pointIDs(busy), (Strings{"p9", "p8", "p7", "p6", "p5", "a5", "p4", "p3"}));
    // With no users all arrivals are 0, yet the order stays the same, so the ranking must use the
    // weights; ranking by arrivals would leave only ids to decide.
    const auto idle = TarvikSimulation::underLoad(0, brain);
    EXPECT_EQ(pointIDs(idle), pointIDs(busy));
    EXPECT_EQ(idle.points[0].arrivals.value, 0);
    EXPECT_EQ(idle.points[0].arrivals.spread, 0);
}

// Matches two keyed sets of measures: b has no partner and is dropped, and the rest comes out in
// key order, a before c.
TEST(SimulationTest, ReconcilesTheKeysBothSidesHold)
{
    const auto measure = [](double value) { return TarvikMeasure::counted(static_cast<long long>(value), "x"); };
    const auto result = TarvikSimulation::reconcile({{"b", measure(1)}, {"a", measure(2)}, {"c", measure(3)}},
                                                    {{"c", measure(30)}, {"a", measure(20)}});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0], (TarvikReconciliation{"a", "a", measure(2), measure(20)}));
    EXPECT_EQ(result[1].id, "c");
}

// A locale whose decimal separator is a comma: glibc's compiled numeric category for one,
// dropped in a private folder so that no installed locale is needed.
TEST(SimulationTest, NumbersKeepTheirFullStopUnderACommaLocale)
{
    const unsigned char numeric[] = {0x14, 0x11, 0x03, 0x20, 0x06, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x22, 0x00,
                                     0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00,
                                     0x30, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x2e, 0x00, 0x03, 0x03, 0x00, 0x00, 0x2c, 0x00,
                                     0x00, 0x00, 0x2e, 0x00, 0x00, 0x00, 0x55, 0x54, 0x46, 0x2d, 0x38, 0x00};
    const tarvik::testing::TempFolder folder;
    // glibc looks for a category file under a folder named after the locale, so the path has to
    // match the name given to setlocale below.
    folder.write("de_DE.UTF-8/LC_NUMERIC", std::string_view(reinterpret_cast<const char*>(numeric), sizeof numeric));
    // Has to be set before setlocale is called, because glibc reads LOCPATH when it loads the
    // locale.
    const tarvik::testing::ScopedEnvironment path("LOCPATH", folder.path().string());
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale leaves the current locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "this C library does not read the numeric category given";
    // A control sample: printf formatting follows the locale, so it shows whether the comma is
    // really in force while the texts below are built.
    char shown[8];
    std::snprintf(shown, sizeof shown, "%.1f", 1.5);
    const std::string printed = shown;

    TarvikBrain brain;
    brain.edges = {edge("a", "core", Kind::calls), edge("b", "core", Kind::depends)};
    const auto basis = TarvikSimulation::underLoad(100, brain).points[0].arrivals.basis;
    TarvikUniverse lean{"l", "Lean", "", {}, std::nullopt, {}, {}};
    // One part against none makes the comparison produce a sentence with decimals, 1.00 against
    // 0.00.
    lean.brain.components = {part("a")};
    lean.brain.edges = {edge("a", "b")};
    const auto sentences = TarvikUniverseComparison::explain(
        TarvikUniverseComparison::score(lean),
        TarvikUniverseComparison::score({"w", "Wide", "", {}, std::nullopt, {}, {}}));
    // Restored before the checks, since a fatal one returns at once and would leave the comma
    // locale to the tests that run later.
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_EQ(printed, "1,5") << "the locale took effect";
    EXPECT_TRUE(basis.starts_with("100 users \u00d7 1.6 weighted")) << basis;
    ASSERT_FALSE(sentences.empty());
    EXPECT_EQ(sentences[0], "Lean is behind on parts: 1.00 against 0.00 \u2014 components in this universe.");
}

} // namespace simulation_tests
