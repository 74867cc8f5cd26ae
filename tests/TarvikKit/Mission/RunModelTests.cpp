/*
 * Fixes the rules behind a mission's state: what a budget admits, how a checkpoint is written and
 * read, when a run is over, and which paths a contract lets through. TarvikRun ties these
 * together: its contract judges each attempted path, advance turns its present state into a
 * checkpoint, and outcome sums up its verifications. Values are built directly and compared
 * against tables of expected answers; just the test of links touches the disk, in a temporary
 * folder.
 */
#include "TarvikKit/Mission/Budget.hpp"
#include "TarvikKit/Mission/Checkpoint.hpp"
#include "TarvikKit/Mission/Run.hpp"
#include "TarvikKit/Mission/RunState.hpp"
#include "TarvikKit/Mission/TaskContract.hpp"

#include "../KitTesting.hpp"
#include "Support/TempFolder.hpp"

#include <filesystem>

namespace {

using Status = TarvikVerificationStatus;
// A fixed moment shared by the tests, so that deadlines and stamps compare exactly and later
// moments can be written as now.adding(n).
const tarvik::Date now{1000};

// The default contract lists no allowed and no forbidden path but may create files, so a test that
// cares about paths passes a contract of its own.
TarvikRun emptyRun(TarvikTaskContract contract = {kit::uuid(1), "Add a greeting", {}, {}, true})
{
    return TarvikRun({.id = kit::uuid(2), .contract = std::move(contract), .asked = "Add a greeting"});
}

// Just the status varies, because the outcome test depends on nothing else in a verification.
TarvikVerification verification(Status status)
{
    return {kit::uuid(3), kit::uuid(4), status, {}, {}, std::nullopt, std::nullopt, now, std::nullopt};
}

} // namespace

TEST(Budget, QueriesClampAndKeepTheVerificationShare)
{
    // In the last row 60 of 100 is spent and 50 is kept for verification. That leaves 40, but work
    // gets 40 - 50, which is clamped to 0; the budget is still not exhausted, since verification
    // can use the 40. The second row has spent 150 of 100 and reports 0 remaining, not -50.
    const struct {
        TarvikBudget budget;
        std::int64_t availableForWork, remaining;
        bool exhausted;
    } cases[] = {
        {TarvikBudget::mission(), 80000, 100000, false},
        {{100, 0, 150, 10, 0, std::nullopt, 0, std::nullopt}, 0, 0, true},
        {{100, 0, 100, 10, 0, std::nullopt, 0, std::nullopt}, 0, 0, true},
        {{100, 0, 60, 50, 0, std::nullopt, 0, std::nullopt}, 0, 40, false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.budget.availableForWork(), entry.availableForWork);
        EXPECT_EQ(entry.budget.remaining(), entry.remaining);
        EXPECT_EQ(entry.budget.isExhausted(), entry.exhausted);
    }

    // The second argument of admits says whether the cost is for verification. With 40 left and 50
    // reserved, a cost of 40 fits for verification but not for ordinary work.
    const TarvikBudget tight{100, 0, 60, 50, 0, std::nullopt, 0, now};
    EXPECT_TRUE(tight.admits(40, true, now)) << "a deadline equal to now still admits";
    EXPECT_FALSE(tight.admits(40, false, now)) << "work may not use the verification's share";
    // A negative cost is below what is left, yet it has to be refused, or it would pass a plain
    // comparison.
    EXPECT_FALSE(tight.admits(-1, true, now));
    EXPECT_FALSE(tight.admits(0, true, now.adding(1))) << "past the deadline nothing is admitted";
    TarvikBudget spentAll{100, 0, 100, 0, 0, std::nullopt, 0, std::nullopt};
    // A cost of zero still fits when nothing is left, because 0 does not exceed 0.
    EXPECT_TRUE(spentAll.admits(0, false, now));

    EXPECT_EQ(TarvikBudget::mission().overheadShare(), std::nullopt);
    // An overhead of 25 in a budget with 100 spent gives a share of 0.25, which a double holds
    // exactly, so plain equality is enough. The mission budget above has no share at all, which
    // callers must tell apart from zero.
    spentAll.orchestrationOverhead = 25;
    EXPECT_EQ(spentAll.overheadShare(), 0.25);
}

TEST(Budget, JsonLeavesOutAbsentLimitsAndRequiresTheRest)
{
    const TarvikBudget budget = TarvikBudget::mission();
    const auto written = kit::write(budget);
    EXPECT_FALSE(written.contains("maxToolCalls"));
    EXPECT_FALSE(written.contains("deadline"));
    EXPECT_EQ(kit::roundTrip(budget), budget);
    // The values all differ, so a field read from another field's key would break the equality.
    TarvikBudget full{5, 4, 3, 2, 1, 9, 7, tarvik::Date{12.5}};
    EXPECT_EQ(kit::roundTrip(full), full);
    // Five of the six required numbers are present. The two optional limits may be missing, so it
    // is the sixth number that makes reading fail.
    kit::readFailure<TarvikBudget>(
        R"({"limit":1,"spent":0,"reservedForVerification":0,"orchestrationOverhead":0,"maxRetries":0})");
}

TEST(Checkpoint, JsonAlternatesWorkStatesAndRequiresEveryKeyButTheBudget)
{
    const TarvikCheckpoint empty{kit::uuid(1), now, TarvikStage::verifying, "goal", {}, {}, {}, {}, std::nullopt};
    // An absent budget loses its key, but empty lists are still written as [], because reading
    // insists on their keys.
    const auto written = kit::write(empty);
    EXPECT_FALSE(written.contains("budget"));
    EXPECT_EQ(written["workStates"], tarvik::json::Value::array());
    EXPECT_EQ(written["constraints"], tarvik::json::Value::array());
    EXPECT_EQ(kit::roundTrip(empty), empty);

    const TarvikCheckpoint full{
        kit::uuid(1),
        now,
        TarvikStage::implementing,
        "goal",
        {"must not touch a"},
        {"b"},
        {"tool:run_command:X"},
        {{kit::uuid(5), TarvikWorkState::verifying()}, {kit::uuid(6), TarvikWorkState::failed("no")}},
        TarvikBudget::mission()};
    const auto fullJSON = kit::write(full);
    // Work states are written as one flat array in which each id is followed by its state, so two
    // entries make four elements and the ids sit at even positions.
    ASSERT_EQ(fullJSON["workStates"].size(), 4u);
    EXPECT_EQ(fullJSON["workStates"][0], kit::uuid(5).string());
    EXPECT_EQ(fullJSON["workStates"][1], tarvik::json::parse(R"({"verifying":{}})"));
    EXPECT_EQ(kit::roundTrip(full), full);

    auto odd = fullJSON;
    // Taking away the last element leaves an id without its state, and such an odd array must be
    // rejected rather than cut short.
    odd["workStates"].erase(3);
    kit::readFailure<TarvikCheckpoint>(tarvik::json::dump(odd));
    for (const char* key : {"constraints", "touched", "completedSideEffects", "workStates", "stage"}) {
        // Each round starts from a complete copy, so the failure can come from the one erased key
        // alone.
        auto missing = fullJSON;
        missing.erase(key);
        kit::readFailure<TarvikCheckpoint>(tarvik::json::dump(missing));
    }
    auto capital = fullJSON;
    // Stage names are matched with their case, so "Ready" is not "ready".
    capital["stage"] = "Ready";
    kit::readFailure<TarvikCheckpoint>(tarvik::json::dump(capital));
}

TEST(Completion, AnUncheckedMarkIsNotMet)
{
    // The last mark is optional, and one that was not checked counts as unmet just like a false
    // one. Unmet marks are named in field order, and a completion is ready exactly when that list
    // is empty.
    const struct {
        TarvikCompletion completion;
        std::vector<std::string> unmet;
    } cases[] = {
        {{true, true, true, true, std::nullopt}, {"User flows intact"}},
        {{true, true, true, true, true}, {}},
        {{true, false, true, true, false}, {"Tests pass", "User flows intact"}},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(entry.completion.unmet(), entry.unmet);
        EXPECT_EQ(entry.completion.isReady(), entry.unmet.empty());
    }
    // Unchecked and false lead to the same unmet list, yet they stay different values and must not
    // compare equal.
    EXPECT_NE((TarvikCompletion{true, true, true, true, std::nullopt}),
              (TarvikCompletion{true, true, true, true, false}));
}

TEST(RunStates, TerminalAndResumable)
{
    // The two answers are not opposites: a created run is neither terminal nor resumable, so
    // neither can be worked out from the other.
    const struct {
        TarvikRunState state;
        bool terminal, resumable;
    } cases[] = {
        {TarvikRunState::created, false, false},  {TarvikRunState::planning, false, true},
        {TarvikRunState::paused, false, true},    {TarvikRunState::verifying, false, true},
        {TarvikRunState::completed, true, false}, {TarvikRunState::cancelled, true, false},
    };
    for (const auto& entry : cases) {
        EXPECT_EQ(TarvikRunStates::isTerminal(entry.state), entry.terminal) << tarvik::rawName(entry.state);
        EXPECT_EQ(TarvikRunStates::isResumable(entry.state), entry.resumable) << tarvik::rawName(entry.state);
    }
    EXPECT_FALSE(TarvikStages::isTerminal(TarvikStage::verifying));
    EXPECT_TRUE(TarvikStages::isTerminal(TarvikStage::stopped));
    // The stopped stage is terminal but has no place in the ordered list, so code that walks this
    // list does not meet it. The progress test below expects 0 for a stopped run.
    EXPECT_EQ(std::count(TarvikStages::ordered.begin(), TarvikStages::ordered.end(), TarvikStage::stopped), 0);
    EXPECT_EQ(kit::read<TarvikStage>(R"("ready")"), TarvikStage::ready);
    kit::readFailure<TarvikStage>(R"("Ready")");
    kit::readFailure<TarvikRunState>(R"("done")");
}

TEST(TaskContract, JudgesPathsInTheirNormalForm)
{
    // The path "both" is in the two lists to show that forbidding wins over allowing. The entry
    // "./lib" shows that the contract's own entries are normalised too, not just the path being
    // checked.
    const TarvikTaskContract contract{
        kit::uuid(1), "goal", {"src/app.py", "both", "./lib"}, {"both", "secret.txt"}, true};
    // Being on the allowed list is not enough here: new.txt does not exist yet and this contract
    // may not create anything.
    const TarvikTaskContract closed{kit::uuid(1), "goal", {"new.txt"}, {}, false};
    // Whether a path exists decides what happens when no list names it. A missing one such as
    // new/file.py counts as a creation and passes, while the existing readme is outside.
    const std::set<std::string> existing{"src/app.py", "both", "lib/util.py", "lib", "readme", "secret.txt"};
    using Verdict = TarvikContractVerdict;
    // Allowing a folder does not allow what is in it: lib passes, but lib/util.py is outside. A
    // verdict carries the path as it was given, so src/../secret.txt is matched as secret.txt but
    // reported in its original spelling.
    const struct {
        const TarvikTaskContract& contract;
        std::string path;
        Verdict verdict;
    } cases[] = {
        {contract, "both", Verdict::forbidden("both")},
        {contract, "src/app.py", Verdict::allowed()},
        {contract, "new/file.py", Verdict::allowed()},
        {closed, "new.txt", Verdict::creationNotAllowed("new.txt")},
        {contract, "readme", Verdict::outside("readme")},
        {contract, "lib/util.py", Verdict::outside("lib/util.py")},
        {contract, "lib", Verdict::allowed()},
        // Other spellings of the same path are the same path.
        {contract, "./src//app.py", Verdict::allowed()},
        {contract, "src/../secret.txt", Verdict::forbidden("src/../secret.txt")},
        {contract, "./secret.txt/", Verdict::forbidden("./secret.txt/")},
        // Paths that leave the folder, or name it from the root, have no place in any list.
        {contract, "../outside.txt", Verdict::forbidden("../outside.txt")},
        {contract, "/etc/passwd", Verdict::forbidden("/etc/passwd")},
        {contract, "", Verdict::forbidden("")},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(entry.contract.check(entry.path, existing), entry.verdict) << entry.path;

    // The refusals come out in path order although zeta is given first, and src/app.py adds
    // nothing because it is allowed. The path "both" does not exist here, yet it is refused as
    // forbidden and not treated as a creation.
    EXPECT_EQ(contract.refusals({"zeta", "readme", "both", "src/app.py"}, {"zeta", "readme", "src/app.py"}),
              (std::vector<Verdict>{Verdict::forbidden("both"), Verdict::outside("readme"), Verdict::outside("zeta")}));
}

TEST(TaskContract, FollowsLinksInsideTheFolder)
{
    tarvik::testing::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "private");
    folder.write("private/key", "k");
    // A relative link target is resolved from the folder that holds the link, so alias leads to
    // the private folder beside it.
    std::filesystem::create_directory_symlink("private", folder.path() / "alias");
    std::filesystem::create_directory_symlink("/etc", folder.path() / "escape");
    const TarvikTaskContract contract{kit::uuid(1), "goal", {}, {"private/key"}, true};
    const std::set<std::string> existing{"private/key"};
    // No list contains alias/key as written. It is refused because the folder passed as third
    // argument lets the check follow the link to private/key, which is forbidden.
    EXPECT_EQ(contract.check("alias/key", existing, folder.path()), TarvikContractVerdict::forbidden("alias/key"));
    // This link leads out of the folder, which is refused without any entry in the forbidden list.
    EXPECT_EQ(contract.check("escape/hosts", existing, folder.path()),
              TarvikContractVerdict::forbidden("escape/hosts"));
    // The path resolves to private/new, which does not exist and is not listed, so it is a
    // permitted creation. Forbidding private/key does not cover its neighbours.
    EXPECT_EQ(contract.check("alias/new", existing, folder.path()), TarvikContractVerdict::allowed());
}

TEST(Run, OutcomeFollowsTheWorstVerification)
{
    // Conflicted outranks failed, and failed outranks blocked; one of these decides the outcome
    // wherever it stands in the list. Without them the outcome is verified when each check is,
    // unverified when none is or there are no checks, and partially verified for a mixture.
    const struct {
        std::vector<Status> statuses;
        Status outcome;
    } cases[] = {
        {{}, Status::unverified},
        {{Status::failed, Status::conflicted}, Status::conflicted},
        {{Status::blocked, Status::failed}, Status::failed},
        {{Status::verified, Status::verified}, Status::verified},
        {{Status::verified, Status::blocked}, Status::blocked},
        {{Status::verified, Status::unverified}, Status::partiallyVerified},
        {{Status::partiallyVerified}, Status::partiallyVerified},
        {{Status::unverified, Status::unverified}, Status::unverified},
    };
    for (const auto& entry : cases) {
        TarvikRun run = emptyRun();
        for (Status status : entry.statuses)
            run.verifications.push_back(verification(status));
        EXPECT_EQ(run.outcome(), entry.outcome) << entry.statuses.size();
    }
}

TEST(Run, ProgressFollowsTheWorkingStages)
{
    // Progress runs from 0 at understanding to 1 at ready. Stopped gives 0 although it ends the
    // run, so a progress of 1 cannot be used to ask whether a run is over.
    const struct {
        TarvikStage stage;
        double progress;
    } cases[] = {{TarvikStage::understanding, 0},
                 {TarvikStage::testing, 0.6},
                 {TarvikStage::ready, 1},
                 {TarvikStage::stopped, 0}};
    for (const auto& entry : cases) {
        TarvikRun run = emptyRun();
        run.stage = entry.stage;
        EXPECT_DOUBLE_EQ(run.progress(), entry.progress) << tarvik::rawName(entry.stage);
    }
}

TEST(Run, AdvanceStampsTheStageBeingLeft)
{
    // The forbidden paths are given as z before a, while the checkpoint is expected to list its
    // constraints in sorted order.
    TarvikRun run = emptyRun({kit::uuid(1), "Add a greeting", {}, {"z.txt", "a.txt"}, true});
    run.touched = {"b", "a"};
    // The checkpoint is written before the run moves on. This call therefore stamps understanding,
    // not implementing, and the checkpoint holds the goal instead of "write it", the objective
    // that comes with the move.
    run.advance(TarvikStage::implementing, "write it", "understood", now);
    run.advance(TarvikStage::ready, "", "", now.adding(1));
    run.advance(TarvikStage::understanding, "again", "", now.adding(2));
    // Setting the stage directly writes no checkpoint. The next call then leaves implementing a
    // second time, so the four stamps are understanding, implementing, ready and implementing.
    run.stage = TarvikStage::implementing;
    run.advance(TarvikStage::testing, "", "", now.adding(3));

    ASSERT_EQ(run.checkpoints.size(), 4u);
    const TarvikCheckpoint& first = run.checkpoints[0];
    EXPECT_EQ(first.stage, TarvikStage::understanding);
    EXPECT_EQ(first.objective, "Add a greeting") << "an empty objective stands for the goal";
    EXPECT_EQ(first.constraints, (std::vector<std::string>{"must not touch a.txt", "must not touch z.txt"}));
    EXPECT_EQ(first.touched, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(run.checkpoints[2].stage, TarvikStage::ready) << "moving back is accepted";
    // Implementing was left at now + 1 and again at now + 3, and the lookup has to return the
    // later one. A stage that was never left, such as verifying on the next line, has no
    // checkpoint.
    EXPECT_EQ(run.checkpoint(TarvikStage::implementing)->at, now.adding(3)) << "the newest of that stage";
    EXPECT_EQ(run.checkpoint(TarvikStage::verifying), std::nullopt);
    EXPECT_EQ(run.latestCheckpoint()->id, run.checkpoints.back().id);
    EXPECT_FALSE(run.hasPerformed("tool:run_command:X"));
    // What a run has performed is looked up in the side effects its checkpoints list, so adding a
    // checkpoint with this entry is enough to change the answer.
    run.checkpoints.push_back({kit::uuid(7), now, TarvikStage::verifying, "", {}, {}, {"tool:run_command:X"}, {}, {}});
    EXPECT_TRUE(run.hasPerformed("tool:run_command:X"));
}

TEST(Run, AttemptKeepsAllowedPathsOnceAndEveryRefusal)
{
    TarvikRun run = emptyRun({kit::uuid(1), "goal", {}, {"secret"}, true});
    // The call judges the path and also records the result: a refused path goes into a list that
    // keeps repeats, an allowed one into a set. The file new.txt is in no list and passes as a
    // creation, since the set of existing paths is empty.
    EXPECT_FALSE(run.attemptPath("secret", {}).isAllowed());
    run.attemptPath("secret", {});
    run.attemptPath("new.txt", {});
    run.attemptPath("new.txt", {});
    EXPECT_EQ(run.refusals, (std::vector<std::string>{"secret", "secret"}));
    EXPECT_EQ(run.touched, (std::set<std::string>{"new.txt"}));

    // The later time is recorded first, which shows that events keep the order of the calls and
    // are not sorted by time.
    run.record(TarvikRunEvents::RunStarted{}, now.adding(5));
    run.record(TarvikRunEvents::Failed{"x"}, now);
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].at, now.adding(5)) << "the given time, in call order";
    EXPECT_NE(run.events[0].id, run.events[1].id);
}
