#include "TarvikKit/Agent/WorkItem.hpp"
#include "TarvikKit/LiveIntents/IntentQueue.hpp"
#include "TarvikKit/LiveIntents/IntentReader.hpp"
#include "TarvikKit/LiveIntents/LiveScheduler.hpp"

#include <gtest/gtest.h>

namespace {

using I = TarvikLiveIntent;
using B = TarvikSafeBoundary;

TEST(IntentReader, ReadsEnglishAndRussianMessages)
{
    struct Case {
        const char* message;
        bool working;
        I intent;
    };
    const std::vector<Case> cases{
        {"  Never mind. ", true, I::cancel()},
        {"ОТМЕНА!", false, I::cancel()},
        {"Stop!", true, I::interrupt()},
        {"подожди...", true, I::interrupt()},
        {"stop the build", true, I::newWork("stop the build")},
        {"stop using Redux", true, I::override("stop using Redux")},
        {"Keep going", true, I::resume()},
        {"Продолжай", true, I::resume()},
        {"never mind the colours, make it blue", true, I::modify("never mind the colours, make it blue")},
        {"never mind the colours, make it blue", false, I::newWork("never mind the colours, make it blue")},
        {"What does this do?", true, I::question("What does this do?")},
        {"What does this do? Also add tests", true, I::newWork("What does this do? Also add tests")},
        {"could you add tests too?", true, I::newWork("could you add tests too?")},
        {"Use Postgres instead", false, I::override("Use Postgres instead")},
        {"instead of that, make it smaller", true, I::override("instead of that, make it smaller")},
        {"make it bigger", true, I::modify("make it bigger")},
        {"make it bigger", false, I::newWork("make it bigger")},
        {"Сделай его поменьше", true, I::modify("Сделай его поменьше")},
        {"на самом деле нужен SQLite", true, I::override("на самом деле нужен SQLite")},
        {"ещё добавь тёмную тему", true, I::newWork("ещё добавь тёмную тему")},
        {"Что это делает?", true, I::question("Что это делает?")},
        {"add a login screen", true, I::newWork("add a login screen")},
        {" \n\t", true, I::question("")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarvikIntentReader::read(c.message, c.working), c.intent) << c.message << " working " << c.working;

    EXPECT_EQ(I::interrupt().text(), "stop");
    EXPECT_EQ(I::cancel().text(), "cancel");
    EXPECT_EQ(I::resume().text(), "continue");
}

TarvikWorkItem work(TarvikWorkState state)
{
    TarvikWorkItem item;
    item.id = tarvik::Uuid::random();
    item.state = std::move(state);
    return item;
}

TEST(LiveScheduler, PlansEachIntentAgainstTheWorkInProgress)
{
    const auto running = work(TarvikWorkState::running());
    const auto verifying = work(TarvikWorkState::verifying());
    const auto queued = work(TarvikWorkState::queued());
    const std::vector<TarvikWorkItem> busy{running, queued, verifying};
    const std::vector<TarvikWorkItem> idle{queued};
    const std::set<std::string> none;
    const std::set<std::string> editing{"App.swift"};
    const std::string dependent = "Queued. It touches what is being edited right now, so it starts when that finishes.";
    const std::string alongside = "Queued alongside \u2014 it does not touch the same files.";

    struct Case {
        const char* name;
        I intent;
        const std::vector<TarvikWorkItem>& work;
        bool action, stage;
        std::set<std::string> touches;
        TarvikLivePlan expected;
    };
    const auto footer = I::newWork("add a footer");
    const auto change = I::modify("make it blue");
    const auto direction = I::override("use Postgres instead");
    const std::vector<Case> cases{
        {"new work, nothing touched, work running",
         footer,
         busy,
         false,
         false,
         {},
         {footer, B::now, {}, true, true, dependent}},
        {"new work on the edited file",
         footer,
         idle,
         false,
         false,
         {"App.swift"},
         {footer, B::now, {}, true, true, dependent}},
        {"new work on other files",
         footer,
         busy,
         true,
         false,
         {"Footer.swift"},
         {footer, B::now, {}, true, false, alongside}},
        {"new work, nothing running", footer, idle, false, false, {}, {footer, B::now, {}, true, false, alongside}},
        {"extend", I::extend("x"), busy, false, false, {}, {I::extend("x"), B::now, {}, true, true, dependent}},
        {"modify, action and stage",
         change,
         busy,
         true,
         true,
         {},
         {change, B::afterAction, {}, false, false, "Folding this into what is already running."}},
        {"modify, stage only",
         change,
         busy,
         false,
         true,
         {},
         {change, B::afterStage, {}, false, false, "Folding this into what is already running."}},
        {"override while running",
         direction,
         busy,
         false,
         true,
         {},
         {direction,
          B::afterStage,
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
         {direction, B::now, {}, true, false, "Taking the new direction."}},
        {"question",
         I::question("why?"),
         busy,
         true,
         true,
         {},
         {I::question("why?"), B::now, {}, false, false, "Answering without touching the work in progress."}},
        {"interrupt mid-action",
         I::interrupt(),
         busy,
         true,
         false,
         {},
         {I::interrupt(), B::afterAction, {}, false, false, "Finishing the current step, then pausing."}},
        {"interrupt between actions",
         I::interrupt(),
         busy,
         false,
         true,
         {},
         {I::interrupt(), B::now, {}, false, false, "Paused."}},
        {"cancel always waits",
         I::cancel(),
         idle,
         false,
         false,
         {},
         {I::cancel(),
          B::afterAction,
          {},
          false,
          false,
          "Stopping everything. What has already been written stays; nothing new will be."}},
        {"resume", I::resume(), busy, true, true, {}, {I::resume(), B::now, {}, false, false, "Carrying on."}},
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

    queue.append(I::newWork("A"));
    queue.append(I::interrupt());
    queue.append(I::newWork("B"));
    queue.append(I::cancel());
    EXPECT_EQ(queue.all(), (std::vector{I::cancel(), I::newWork("A"), I::newWork("B")}));
    EXPECT_EQ(queue.pending(), (std::vector{I::newWork("A"), I::newWork("B")}));
    EXPECT_EQ(queue.count(), 3);

    auto copy = queue;
    EXPECT_EQ(queue.next(), I::cancel());
    EXPECT_EQ(queue.next(), I::newWork("A"));
    EXPECT_EQ(copy.count(), 3);
}

} // namespace
