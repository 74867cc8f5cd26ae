/*
 * Table-driven checks of the path a message takes while work may be going on. The reader turns the
 * text and a working flag into an intent, the scheduler turns an intent and the state of the work
 * into a plan, and the queue holds intents in the order they should be taken. Reader and scheduler
 * are called without an object, so their rows do not depend on each other. The queue keeps state,
 * so the order of its appends and takes is part of that test.
 */
#include "TarvikKit/LiveIntents/IntentQueue.hpp"
#include "TarvikKit/LiveIntents/IntentReader.hpp"
#include "TarvikKit/LiveIntents/LiveScheduler.hpp"
#include "TarvikKit/Work/WorkItem.hpp"

#include <gtest/gtest.h>

namespace {

using Intent = TarvikLiveIntent;
using Boundary = TarvikSafeBoundary;

TEST(IntentReader, ReadsEnglishAndRussianMessages)
{
    // The same words can mean different things by the flag: "make it bigger" modifies the work
    // when something is running, but is new work when there is nothing to modify.
    struct Case {
        const char* message;
        bool working;
        Intent intent;
    };
    // Matching the first word alone would fail here: "Stop!" interrupts, "stop the build" is new
    // work and "stop using Redux" changes direction. Control phrases are recognised despite
    // capitals, outer blanks and closing punctuation, while the other intents carry the message
    // unchanged. A question mark does not settle it either, since "could you add tests too?" is a
    // request. A message of blanks alone becomes a question with empty text.
    const std::vector<Case> cases{
        {"  Never mind. ", true, Intent::cancel()},
        {"ОТМЕНА!", false, Intent::cancel()},
        {"Stop!", true, Intent::interrupt()},
        {"подожди...", true, Intent::interrupt()},
        {"stop the build", true, Intent::newWork("stop the build")},
        {"stop using Redux", true, Intent::override("stop using Redux")},
        {"Keep going", true, Intent::resume()},
        {"Продолжай", true, Intent::resume()},
        {"never mind the colours, make it blue", true, Intent::modify("never mind the colours, make it blue")},
        {"never mind the colours, make it blue", false, Intent::newWork("never mind the colours, make it blue")},
        {"What does this do?", true, Intent::question("What does this do?")},
        {"What does this do? Also add tests", true, Intent::newWork("What does this do? Also add tests")},
        {"could you add tests too?", true, Intent::newWork("could you add tests too?")},
        {"Use Postgres instead", false, Intent::override("Use Postgres instead")},
        {"instead of that, make it smaller", true, Intent::override("instead of that, make it smaller")},
        {"make it bigger", true, Intent::modify("make it bigger")},
        {"make it bigger", false, Intent::newWork("make it bigger")},
        {"Сделай его поменьше", true, Intent::modify("Сделай его поменьше")},
        {"на самом деле нужен SQLite", true, Intent::override("на самом деле нужен SQLite")},
        {"ещё добавь тёмную тему", true, Intent::newWork("ещё добавь тёмную тему")},
        {"Что это делает?", true, Intent::question("Что это делает?")},
        {"add a login screen", true, Intent::newWork("add a login screen")},
        {" \n\t", true, Intent::question("")},
    };
    // The loop runs on after a mismatch, so the message and flag are printed to tell which row
    // failed.
    for (const auto& c : cases)
        EXPECT_EQ(TarvikIntentReader::read(c.message, c.working), c.intent) << c.message << " working " << c.working;

    // These intents take no text of their own, so they give a fixed word whatever the person
    // typed: "подожди..." also reads back as "stop".
    EXPECT_EQ(Intent::interrupt().text(), "stop");
    EXPECT_EQ(Intent::cancel().text(), "cancel");
    EXPECT_EQ(Intent::resume().text(), "continue");
}

TarvikWorkItem work(TarvikWorkState state)
{
    TarvikWorkItem item;
    // Each item needs its own id, because the override row checks exactly which items are
    // replaced.
    item.id = tarvik::Uuid::random();
    item.state = std::move(state);
    return item;
}

TEST(LiveScheduler, PlansEachIntentAgainstTheWorkInProgress)
{
    const auto running = work(TarvikWorkState::running());
    const auto verifying = work(TarvikWorkState::verifying());
    const auto queued = work(TarvikWorkState::queued());
    // The queued item sits between the two active ones, so the override row shows that it is
    // skipped: only the ids of the running and verifying items are expected, in list order.
    const std::vector<TarvikWorkItem> busy{running, queued, verifying};
    // Not empty, yet it counts as nothing running, because a queued item has not started.
    const std::vector<TarvikWorkItem> idle{queued};
    const std::set<std::string> none;
    const std::set<std::string> editing{"App.swift"};
    const std::string dependent = "Queued. It touches what is being edited right now, so it starts when that finishes.";
    const std::string alongside = "Queued alongside \u2014 it does not touch the same files.";

    struct Case {
        const char* name;
        Intent intent;
        // A reference, so a row must name a vector that outlives the table, as busy and idle do; a
        // temporary list would be gone before the loop reads it.
        const std::vector<TarvikWorkItem>& work;
        // Whether an action or a stage is under way. With both set a change waits for the action,
        // with only the stage set it waits for the stage.
        bool action, stage;
        std::set<std::string> touches;
        TarvikLivePlan expected;
    };
    const auto footer = Intent::newWork("add a footer");
    const auto change = Intent::modify("make it blue");
    const auto direction = Intent::override("use Postgres instead");
    // New work depends on the current work in two cases: its files overlap those being edited,
    // even with nothing running, or its files are unknown while something runs. An empty set of
    // files with only queued work therefore goes alongside.
    const std::vector<Case> cases{
        {"new work, nothing touched, work running",
         footer,
         busy,
         false,
         false,
         {},
         {footer, Boundary::now, {}, true, true, dependent}},
        {"new work on the edited file",
         footer,
         idle,
         false,
         false,
         {"App.swift"},
         {footer, Boundary::now, {}, true, true, dependent}},
        {"new work on other files",
         footer,
         busy,
         true,
         false,
         {"Footer.swift"},
         {footer, Boundary::now, {}, true, false, alongside}},
        {"new work, nothing running",
         footer,
         idle,
         false,
         false,
         {},
         {footer, Boundary::now, {}, true, false, alongside}},
        {"extend",
         Intent::extend("x"),
         busy,
         false,
         false,
         {},
         {Intent::extend("x"), Boundary::now, {}, true, true, dependent}},
        {"modify, action and stage",
         change,
         busy,
         true,
         true,
         {},
         {change, Boundary::afterAction, {}, false, false, "Folding this into what is already running."}},
        {"modify, stage only",
         change,
         busy,
         false,
         true,
         {},
         {change, Boundary::afterStage, {}, false, false, "Folding this into what is already running."}},
        {"override while running",
         direction,
         busy,
         false,
         true,
         {},
         {direction,
          Boundary::afterStage,
          {running.id, verifying.id},
          true,
          false,
          "This replaces what is running. Finishing the current step first so nothing is left half-written, then "
          "re-planning."}},
        {"override, nothing running",
         direction,
         idle,
         false,
         false,
         {},
         {direction, Boundary::now, {}, true, false, "Taking the new direction."}},
        {"question",
         Intent::question("why?"),
         busy,
         true,
         true,
         {},
         {Intent::question("why?"),
          Boundary::now,
          {},
          false,
          false,
          "Answering without touching the work in progress."}},
        {"interrupt mid-action",
         Intent::interrupt(),
         busy,
         true,
         false,
         {},
         {Intent::interrupt(), Boundary::afterAction, {}, false, false, "Finishing the current step, then pausing."}},
        {"interrupt between actions",
         Intent::interrupt(),
         busy,
         false,
         true,
         {},
         {Intent::interrupt(), Boundary::now, {}, false, false, "Paused."}},
        {"cancel always waits",
         Intent::cancel(),
         idle,
         false,
         false,
         {},
         {Intent::cancel(),
          Boundary::afterAction,
          {},
          false,
          false,
          "Stopping everything. What has already been written stays; nothing new will be."}},
        {"resume",
         Intent::resume(),
         busy,
         true,
         true,
         {},
         {Intent::resume(), Boundary::now, {}, false, false, "Carrying on."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikLiveScheduler::plan(c.intent, c.work, c.action, c.stage, c.touches, editing), c.expected)
            << c.name;
    // With nothing in flight the new work's files cannot overlap.
    EXPECT_FALSE(TarvikLiveScheduler::plan(footer, idle, false, false, {"App.swift"}, none).dependsOnCurrent);
}

TEST(IntentQueue, UrgentIntentsJumpTheQueueAndReplaceEachOther)
{
    TarvikIntentQueue queue;
    EXPECT_FALSE(queue.next());
    EXPECT_TRUE(queue.isEmpty());

    // The queue goes through [A], [interrupt, A], [interrupt, A, B] and [cancel, A, B]. The cancel
    // takes the place of the interrupt instead of joining it, so four appends leave three entries.
    queue.append(Intent::newWork("A"));
    queue.append(Intent::interrupt());
    queue.append(Intent::newWork("B"));
    queue.append(Intent::cancel());
    EXPECT_EQ(queue.all(), (std::vector{Intent::cancel(), Intent::newWork("A"), Intent::newWork("B")}));
    // The urgent intent is left out here, though all() and count() include it.
    EXPECT_EQ(queue.pending(), (std::vector{Intent::newWork("A"), Intent::newWork("B")}));
    EXPECT_EQ(queue.count(), 3);

    // Copied before anything is taken, to show that taking from one queue leaves its copy at three
    // entries.
    auto copy = queue;
    EXPECT_EQ(queue.next(), Intent::cancel());
    EXPECT_EQ(queue.next(), Intent::newWork("A"));
    EXPECT_EQ(copy.count(), 3);
}

} // namespace
