/*
 * Pins down how plans of dependent steps are edited, audited, checked against constraints and
 * judged afterwards from a history of events. Small builders make steps, constraints and events
 * with harmless defaults, so each test spells out just the fields its rule turns on. The plan
 * tests cover removal, audit order, repeated ids and JSON; the checker tests run the same kind of
 * steps against forbidden paths, dependencies and symbols. The report tests feed in event lists,
 * partly out of time order, and check which events count. Expected lists are compared whole, so
 * their order is part of what is tested.
 */
#include "TarvikKit/Brain/EvolutionReport.hpp"
#include "TarvikKit/Brain/ImpactAnalyser.hpp"
#include "TarvikKit/Brain/Plan.hpp"
#include "TarvikKit/Team/ConstraintChecker.hpp"
#include "TarvikPlatform/DecodeError.hpp"
#include "TarvikPlatform/Json.hpp"

#include <gtest/gtest.h>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace plan_tests {

using Problem = TarvikPlanProblem;
using EvolutionKind = TarvikEvolutionKind;
using Outcome = TarvikEvolutionOutcome;

// The default for verifies is non-empty on purpose: a step that verifies nothing is itself an
// audit problem, so a test wanting that problem must pass an empty list.
TarvikPlanStep step(std::string id, std::vector<std::string> dependsOn = {}, std::vector<std::string> verifies = {"ok"})
{
    TarvikPlanStep made;
    made.id = std::move(id);
    made.dependsOn = std::move(dependsOn);
    made.verifies = std::move(verifies);
    return made;
}

std::vector<std::string> idsOf(const TarvikPlan& plan)
{
    std::vector<std::string> ids;
    for (const auto& each : plan.steps)
        ids.push_back(each.id);
    return ids;
}

// Removal spreads along dependsOn until nothing new is reached, and it must end even though A and
// B depend on each other. Removing D takes A, which depends on it, then B and C through A. The
// removed ids come back in plan order, not in the order they were reached.
TEST(PlanTest, RemovingAStepTakesWhatDependsOnIt)
{
    const TarvikPlan plan{
        "i", "o", {step("D"), step("A", {"B", "D"}), step("B", {"A"}), step("C", {"A"}), step("E", {"X"})}};
    // X is no step of the plan, yet E names it as a dependency, so removing X still takes E. Z is
    // neither a step nor a dependency, so the plan stays whole.
    const struct {
        std::string removed;
        std::vector<std::string> gone;
        std::vector<std::string> kept;
    } cases[] = {
        {"A", {"A", "B", "C"}, {"D", "E"}},
        {"D", {"D", "A", "B", "C"}, {"E"}},
        {"X", {"E"}, {"D", "A", "B", "C"}},
        {"Z", {}, {"D", "A", "B", "C", "E"}},
    };
    for (const auto& c : cases) {
        const auto result = plan.removing(c.removed);
        EXPECT_EQ(result.removed, c.gone) << c.removed;
        EXPECT_EQ(idsOf(result.plan), c.kept) << c.removed;
        EXPECT_EQ(result.plan.intent, "i");
    }
    EXPECT_EQ(TarvikPlan{}.removing("A").removed, std::vector<std::string>{});
}

// Decision problems come first, sorted and without repeats: beta is superseded by two steps and
// listed once, after alpha. Step problems follow, where a dependency named twice is reported
// twice. Last comes a single cycle entry holding every step that cannot be ordered: A and B wait
// for each other, S waits for itself, and C is stuck behind A without being part of a circle. D is
// free and stays out.
TEST(PlanTest, AuditListsDecisionsThenStepsThenOneCycle)
{
    TarvikPlan plan{
        "i",
        "o",
        {step("D"), step("A", {"B", "D"}), step("B", {"A"}), step("C", {"A", "X", "X"}, {}), step("S", {"S"})}};
    plan.steps[0].supersedes = {"beta", "alpha"};
    plan.steps[1].supersedes = {"beta"};
    const std::vector<Problem> expected{Problem::supersedesWithoutRecording("alpha"),
                                        Problem::supersedesWithoutRecording("beta"),
                                        Problem::stepProvesNothing("C"),
                                        Problem::danglingDependency("C", "X"),
                                        Problem::danglingDependency("C", "X"),
                                        Problem::cycle({"A", "B", "C", "S"})};
    EXPECT_EQ(TarvikPlanAudit::problems(plan), expected);

    // Step 3 is C, the one with an empty verifies. Setting this flag clears three problems at
    // once: both superseded decisions and C proving nothing, which leaves the dangling X at the
    // front.
    plan.steps[3].writesDecision = true;
    const auto problems = TarvikPlanAudit::problems(plan);
    EXPECT_EQ(problems.front(), Problem::danglingDependency("C", "X"))
        << "one step recording a decision covers every superseded one, and proves itself";
    EXPECT_TRUE(TarvikPlanAudit::problems(TarvikPlan{}).empty());
}

TEST(PlanTest, RepeatedStepIdsAreAuditedByTheFirstStepOfEachId)
{
    // The second "A" would close a circle with "B"; the first "A" depends on nothing, so the plan
    // can be ordered. Nothing is refused and nothing ends the audit.
    const TarvikPlan plan{"i", "o", {step("A"), step("B", {"A"}), step("A", {"B"})}};
    EXPECT_EQ(TarvikPlanAudit::firstCycle(plan), std::nullopt);
    // Here the first A is the one that depends on B, so the circle counts, and the free A at the
    // end does not break it.
    const TarvikPlan circular{"i", "o", {step("A", {"B"}), step("B", {"A"}), step("A")}};
    EXPECT_EQ(TarvikPlanAudit::firstCycle(circular), (std::vector<std::string>{"A", "B"}));
    // Removal goes by id and not by first step: both steps called A go, and the list names A
    // twice, at their places in the plan.
    EXPECT_EQ(circular.removing("A").removed, (std::vector<std::string>{"A", "B", "A"}));
}

TEST(PlanTest, JsonReadsStrictlyExceptForTheComponent)
{
    const auto read = [](const char* text) { return tarvik::json::decode<TarvikPlan>(tarvik::json::parse(text)); };
    // Leaves out component, which may be absent, and carries an extra key, which is ignored. Each
    // other field has to be there, even when its list is empty.
    const char* complete = R"({"intent":"i","option":"o","steps":[{"id":"a","title":"t","paths":[],)"
                           R"("addsDependencies":[],"addsSymbols":[],"verifies":["v"],"supersedes":[],)"
                           R"("dependsOn":[],"writesDecision":false,"extra":1}]})";
    const TarvikPlan plan = read(complete);
    EXPECT_EQ(plan.steps.front().component, std::nullopt);
    // An absent component is left out of the JSON altogether, not written as null.
    EXPECT_FALSE(tarvik::json::encode(plan)["steps"][0].contains("component"));
    EXPECT_EQ(tarvik::json::decode<TarvikPlan>(tarvik::json::encode(plan)), plan);
    // The same step without verifies: the missing list is an error and is not read as empty.
    EXPECT_THROW(
        read(R"({"intent":"i","option":"o","steps":[{"id":"a","title":"t","paths":[],)"
             R"("addsDependencies":[],"addsSymbols":[],"supersedes":[],"dependsOn":[],"writesDecision":false}]})"),
        tarvik::json::DecodeError);
}

// Builds a constraint that carries a check. The group and the wording are fixed because the tests
// using it look at the check and the id alone.
TarvikConstraint constraint(std::string id, TarvikConstraintCheck::Kind kind, std::string value)
{
    return {
        std::move(id), TarvikConstraintGroup::security, "keep off", TarvikConstraintCheck{kind, std::move(value)}, {}};
}

TEST(ConstraintCheckerTest, PathPatternsOnNormalisedPathsAndTheFoldersAboveThem)
{
    using Kind = TarvikConstraintCheck::Kind;
    // The two paths that lead outside the project, one through ".." and one absolute, violate even
    // a pattern that has nothing to do with them. A pattern naming a folder covers what lies below
    // it, but by whole path parts: "secrets" catches "secrets/keys/k.pem" and not
    // "secretsafe/k.pem".
    const struct {
        const char* pattern;
        const char* path;
        bool violates;
    } cases[] = {
        {"lib/*.txt", "lib/a.txt", true},
        {"lib/*.txt", "lib/x/a.txt", false},
        {"lib/*.txt", "Lib/a.txt", false},
        {"lib/**.txt", "lib/x/a.txt", true},
        {"lib/**/a.txt", "lib/x/y/a.txt", true},
        {"lib/**/a.txt", "lib/a.txt", false},
        // A plan is outside text: another spelling of a forbidden file is the same file.
        {"lib/*.txt", "./lib/a.txt", true},
        {"lib/*.txt", "lib/x/../a.txt", true},
        {"lib/*.txt", "lib//a.txt", true},
        {"lib/*.txt", "../elsewhere/b.md", true},
        {"lib/*.txt", "/etc/passwd", true},
        {"secrets", "secrets/keys/k.pem", true},
        {"secrets", "secretsafe/k.pem", false},
    };
    for (const auto& c : cases) {
        TarvikPlanStep touching = step("s");
        touching.paths = {c.path};
        const auto found = TarvikConstraintChecker::violations({"", "", {touching}},
                                                               {constraint("c", Kind::forbidPath, c.pattern)});
        EXPECT_EQ(found.size(), c.violates ? 1u : 0u) << c.pattern << " " << c.path;
        for (const auto& violation : found)
            EXPECT_EQ(violation.matched, c.path) << "the step's own spelling is kept";
    }
}

// Dependencies match by whole name in any letter case, so "QuickParse" catches two spellings but
// not "quickparse-lite". Symbols match exactly, so "foo" passes where "Foo" is forbidden. A path
// listed twice gives two violations, with no merging of repeats.
TEST(ConstraintCheckerTest, SymbolsDependenciesOrderAndStatedConstraints)
{
    using Kind = TarvikConstraintCheck::Kind;
    TarvikPlanStep first = step("s-1");
    first.addsDependencies = {"quickparse", "QUICKPARSE", "quickparse-lite"};
    first.addsSymbols = {"foo", "Foo"};
    first.paths = {"lib/a.txt", "lib/a.txt"};
    // The last entry has no check, only words. It can yield no violation, whatever the plan holds.
    const std::vector<TarvikConstraint> constraints{
        constraint("dep", Kind::forbidDependency, "QuickParse"),
        constraint("sym", Kind::forbidSymbol, "Foo"),
        constraint("path", Kind::forbidPath, "lib/*.txt"),
        {"words", TarvikConstraintGroup::business, "Be kind.", std::nullopt, {}}};
    const auto found = TarvikConstraintChecker::violations({"", "", {first, step("s-2")}}, constraints);
    std::vector<std::pair<std::string, std::string>> seen;
    for (const auto& violation : found)
        seen.emplace_back(violation.constraint.id, violation.matched);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"dep", "quickparse"},
                                                                      {"dep", "QUICKPARSE"},
                                                                      {"sym", "Foo"},
                                                                      {"path", "lib/a.txt"},
                                                                      {"path", "lib/a.txt"}}));
    // With an empty impact, a constraint that has a check has nothing to apply to and drops out.
    // One stated in words alone cannot be ruled out by a check, so it stays in scope.
    const auto stated = TarvikConstraintChecker::inScope(constraints, TarvikImpact{});
    ASSERT_EQ(stated.size(), 1u);
    EXPECT_EQ(stated.front().id, "words");
    EXPECT_TRUE(TarvikConstraintChecker::inScope({constraints[0]}, TarvikImpact{}).empty());
}

// The intent is derived from the time, so two events at the same time share it and must differ in
// another field to be told apart by equality.
TarvikEvolutionEvent event(double at, EvolutionKind kind, Outcome outcome, bool predicted,
                           std::optional<TarvikActual> actual)
{
    return {.at = tarvik::Date{at},
            .kind = kind,
            .intent = "at " + std::to_string(static_cast<int>(at)),
            .predicted = predicted ? std::optional(TarvikPrediction{1, 1, "low"}) : std::nullopt,
            .actual = std::move(actual),
            .outcome = outcome};
}

// An event is analysed when it has both a prediction and an actual result: the fourth lacks the
// result and the fifth the prediction, which leaves four. Two of those name "billing" as missed,
// so two are complete and the share is 2 / 4 = 0.5. The failed event still counts towards
// accuracy.
TEST(EvolutionReportTest, AccuracyAndVerifiedEvolutions)
{
    const TarvikActual clean{1, 1, 0, 0, {}};
    const TarvikActual missed{1, 1, 0, 0, {"billing"}};
    const std::vector<TarvikEvolutionEvent> history{
        event(1, EvolutionKind::change, Outcome::verified, true, missed),
        event(2, EvolutionKind::change, Outcome::verified, true, clean),
        event(1, EvolutionKind::change, Outcome::failed, true, missed),
        event(4, EvolutionKind::change, Outcome::verified, true, std::nullopt),
        event(5, EvolutionKind::change, Outcome::verified, false, clean),
        event(6, EvolutionKind::change, Outcome::verified, true, TarvikActual{1, 1, 0, 1, {}}),
    };
    const TarvikAccuracy accuracy = TarvikEvolutionReport::accuracy(history);
    EXPECT_EQ(accuracy.analysed, 4);
    EXPECT_EQ(accuracy.complete, 2);
    ASSERT_EQ(accuracy.misses.size(), 2u);
    // The first and third events both have time 1, so sorting by time must be stable for the
    // misses to come out in this order.
    EXPECT_EQ(accuracy.misses[0], history[0]) << "equal times keep their given order";
    EXPECT_EQ(accuracy.misses[1], history[2]);
    EXPECT_DOUBLE_EQ(*accuracy.share(), 0.5);
    // The first two events count. The others drop out in turn: failed, no actual result, no
    // prediction, and a 1 as the fourth figure of the result.
    EXPECT_EQ(TarvikEvolutionReport::verifiedEvolutions(history), 2) << "a miss still counts; a regression does not";
    EXPECT_EQ(TarvikEvolutionReport::accuracy({}), TarvikAccuracy{});
    // With nothing analysed there is no share to give, so callers must check for a value before
    // dereferencing.
    EXPECT_EQ(TarvikAccuracy{}.share(), std::nullopt);
}

TEST(EvolutionReportTest, ARegressionStaysOpenUntilACleanVerifiedChangeOrRevert)
{
    const auto regression = event(1, EvolutionKind::regression, Outcome::unverified, false, std::nullopt);
    // Verified, but with a 2 as the third figure of its result, which is enough to keep it from
    // closing the regression before it.
    const auto failingChange = event(2, EvolutionKind::change, Outcome::verified, true, TarvikActual{1, 3, 2, 0, {}});
    // Has neither prediction nor actual result: a verified revert closes a regression without
    // them.
    const auto cleanRevert = event(3, EvolutionKind::revert, Outcome::verified, false, std::nullopt);
    const auto lateRegression = event(4, EvolutionKind::regression, Outcome::unverified, false, std::nullopt);
    EXPECT_EQ(TarvikEvolutionReport::openRegressions({regression, failingChange}),
              std::vector<TarvikEvolutionEvent>{regression});
    EXPECT_TRUE(TarvikEvolutionReport::openRegressions({regression, failingChange, cleanRevert}).empty());
    // In time order this is regression at 1, revert at 3, regression at 4. The revert closes what
    // came before it and leaves the later one open. Taken in the given order, the result would be
    // the regression at 1 instead.
    EXPECT_EQ(TarvikEvolutionReport::openRegressions({lateRegression, cleanRevert, regression}),
              std::vector<TarvikEvolutionEvent>{lateRegression})
        << "taken by time, whatever the given order";
}

} // namespace plan_tests
