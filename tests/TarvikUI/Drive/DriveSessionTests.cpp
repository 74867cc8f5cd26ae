/*
 * Plays drive plans against a store under manual clocks and checks what the session shows and
 * records at each moment. A step brings up its cursor, waits for the pace, carries out its move
 * and then pauses before the next; a target off the screen puts a reveal wait in front. Time
 * stands still until a test moves the clock and runs the queue, so limits can be checked to the
 * millisecond. The last test needs no session and covers the geometry behind the cursor's
 * position.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikServices/AppDocument/AppDocument.hpp"
#include "TarvikUI/Drive/DriveSession.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using E = TarvikElement;
using A = TarvikAction;
using Move = TarvikDriveMove;
using tarvik::views::Point;

// Home has "Add" (appends an item), "Next" (opens "list") and "Back"; "list" has "Far" (opens home).
TarvikAppDocument sessionDocument()
{
    TarvikAppDocument document{.name = "SessionWalk"};
    document.collections.push_back({.name = "items", .fields = {{"title", "text"}}, .shared = false});
    // The appended title is read from the "draft" state, the same key the field is bound to and
    // the Type step fills.
    const A add = A::Append{"items", {{"title", TarvikSource::state("draft")}}};
    document.screens.emplace_back("home", "Home",
                                  E::Column{0,
                                            {E::Field{"Title", "draft"}, E::Button{"Add", add, E::ButtonStyle::primary},
                                             E::Button{"Next", A::navigate("list"), E::ButtonStyle::plain},
                                             E::Button{"Back", A::back(), E::ButtonStyle::plain}}});
    document.screens.emplace_back("list", "List",
                                  E::Column{0, {E::Button{"Far", A::navigate("home"), E::ButtonStyle::plain}}});
    return document;
}

TarvikDriveStep sessionStep(std::string say, Move move)
{
    return {tarvik::Uuid::random(), std::move(say), std::move(move)};
}

// Declaration order matters: queue is built from clock, and store and session are built from
// queue, so each must come after what it is given.
class DriveSessionTest : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    tarvik::ManualMonotonicClock clock;
    tarvik::ManualClock wallClock{tarvik::Date{1000}};
    tarvik::MainQueue queue{clock};
    std::shared_ptr<TarvikAppStore> store = std::make_shared<TarvikAppStore>(sessionDocument(), std::nullopt, queue);
    TarvikDriveSession session{"Mira", tarvik::views::Color{1, 0, 0, 1}, queue, wallClock};
    std::vector<std::string> opened;

    void play(const TarvikDrivePlan& plan)
    {
        // The callback notes screens in the order they are opened, whether by a button or by an
        // OpenScreen step. The 900 ms are the pace, from a step's cursor to its move.
        session.run(
            plan, store, [this](const std::string& screen) { opened.push_back(screen); }, 900ms);
    }
    void pass(std::chrono::milliseconds by)
    {
        // The clock jumps first and the timers fire at the new time. A wait started by one of them
        // counts from there, so two waits in a row need two calls.
        clock.advance(by);
        queue.runDueTimers();
    }
    std::vector<std::string> exercisedTargets() const
    {
        std::vector<std::string> targets;
        for (const auto& record : session.exercised.peek()) {
            EXPECT_EQ(record.by, "Mira");
            targets.push_back(record.target);
        }
        return targets;
    }
    std::size_t items() const
    {
        const auto& collections = store->collections.peek();
        const auto found = collections.find("items");
        return found == collections.end() ? 0 : found->second.size();
    }
    std::string typed(const std::string& key) const
    {
        const auto& state = store->state.peek();
        const auto found = state.find(key);
        // A key never written and one holding empty text both give "". A value of another type
        // gives a marker, so a test can tell an untouched number from typed text.
        if (found == state.end())
            return "";
        const auto* text = std::get_if<std::string>(&found->second.payload);
        return text ? *text : "(not text)";
    }
};

TEST_F(DriveSessionTest, PlaysEachStepAtItsPaceAndRecordsWhatItUsed)
{
    // Starting with a number lets the test see the moment typing replaces it: "(not text)" at 899
    // ms, "Milk" at 900.
    store->state.mutate([](auto& state) { state.insert_or_assign("draft", TarvikValue::number(3)); });
    // "Add" has its centre at (125, 210) on a screen of 250 by 500, which gives (0.5, 0.42).
    // "Add2" is a near name that must not be taken for it. "draft" has no frame, so its cursor
    // falls back to the middle.
    session.targets = TarvikDriveTargets{{{"Add", {100, 200, 50, 20}}, {"Add2", {0, 0, 1, 1}}}, {250, 500}};
    play({{sessionStep("Typing a title", Move(Move::Type{"Milk", "draft"})),
           sessionStep("", Move(Move::TapButton{"Add"})), sessionStep("Look", Move(Move::Point{"Header"})),
           sessionStep("", Move(Move::TapButton{"Next"})), sessionStep("", Move(Move::TapButton{"Back"})),
           sessionStep("", Move(Move::OpenScreen{"list"}))},
          {"Ghost"}});
    EXPECT_TRUE(session.isRunning.peek());
    EXPECT_EQ(session.refused.peek(), std::vector<std::string>{"Ghost"});
    EXPECT_FALSE(session.cursor.peek());

    queue.runDueTimers();
    ASSERT_TRUE(session.cursor.peek());
    EXPECT_EQ(session.cursor.peek()->id, "drive.Mira");
    EXPECT_EQ(session.cursor.peek()->name, "Mira: Typing a title");
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 0.5}));
    pass(899ms);
    EXPECT_EQ(typed("draft"), "(not text)");
    pass(1ms);
    EXPECT_EQ(typed("draft"), "Milk");
    // The pause lasts 350 ms, and the old cursor stays until it ends. The next step has no
    // sentence, so the name is just "Mira", without the colon.
    pass(349ms);
    EXPECT_EQ(session.cursor.peek()->name, "Mira: Typing a title");
    pass(1ms);
    EXPECT_EQ(session.cursor.peek()->name, "Mira");
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 0.42}));
    pass(900ms);
    EXPECT_EQ(store->collections.peek().at("items").size(), 1U);

    // Each wait starts when the one before it ended: the pause, then the next step's pace.
    for (int step = 0; step < 4; ++step) {
        pass(350ms);
        pass(900ms);
    }
    EXPECT_TRUE(session.isRunning.peek());
    // The four rounds carried out the remaining moves, but the drive counts as running until the
    // pause after the last one has passed.
    pass(350ms);
    // One "list" comes from the "Next" button, the other from the OpenScreen step. "Back" reaches
    // no callback but is recorded below, while the Point step leaves no record, so "Header" is
    // absent there.
    EXPECT_EQ(opened, (std::vector<std::string>{"list", "list"}));
    EXPECT_EQ(exercisedTargets(), (std::vector<std::string>{"draft", "Add", "Next", "Back", "list"}));
    EXPECT_EQ(session.exercised.peek().front().at, tarvik::Date{1000});
    EXPECT_FALSE(session.isRunning.peek());
    EXPECT_FALSE(session.cursor.peek());
    EXPECT_FALSE(session.stoppedBecause.peek());

    // A second drive adds to the record, after the first one's.
    play({{sessionStep("", Move(Move::OpenScreen{"home"}))}, {}});
    pass(0ms);
    pass(1250ms);
    EXPECT_EQ(exercisedTargets().back(), "home");
    EXPECT_EQ(exercisedTargets().size(), 6U);
}

TEST_F(DriveSessionTest, StoppingOrRestartingLeavesTheOldStepsUndone)
{
    const TarvikDrivePlan first{
        {sessionStep("", Move(Move::TapButton{"Next"})), sessionStep("", Move(Move::TapButton{"Next"}))}, {}};
    play(first);
    pass(500ms);
    session.stop();
    EXPECT_FALSE(session.isRunning.peek());
    EXPECT_FALSE(session.cursor.peek());
    pass(10s);
    EXPECT_TRUE(opened.empty());

    play(first);
    pass(500ms);
    // A new plan started during a wait drops the old one, and the old cursor goes at once, before
    // the queue runs.
    play({{sessionStep("second", Move(Move::OpenScreen{"home"}))}, {}});
    EXPECT_FALSE(session.cursor.peek());
    pass(0ms);
    EXPECT_EQ(session.cursor.peek()->name, "Mira: second");
    pass(10s);
    EXPECT_EQ(opened, std::vector<std::string>{"home"});
    EXPECT_EQ(exercisedTargets(), std::vector<std::string>{"home"});

    // A plan with refusals but no steps never starts running, yet its refusals are still
    // published.
    play({{}, {"a", "b"}});
    EXPECT_FALSE(session.isRunning.peek());
    EXPECT_EQ(session.refused.peek(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(DriveSessionTest, AMissingButtonEndsTheDriveAndIsNamed)
{
    play({{sessionStep("", Move(Move::TapButton{"Gone"})), sessionStep("", Move(Move::OpenScreen{"list"}))}, {}});
    pass(0ms);
    pass(900ms);
    EXPECT_EQ(session.stoppedBecause.peek(), "Gone");
    EXPECT_FALSE(session.isRunning.peek());
    EXPECT_FALSE(session.cursor.peek());
    // The button that was not found goes on the record too.
    EXPECT_EQ(exercisedTargets(), std::vector<std::string>{"Gone"});
    pass(10s);
    EXPECT_TRUE(opened.empty());

    play({{sessionStep("", Move(Move::OpenScreen{"list"}))}, {}});
    EXPECT_FALSE(session.stoppedBecause.peek());
}

TEST_F(DriveSessionTest, ATargetBeyondTheScreenIsScrolledIntoViewBeforeTheCursorComes)
{
    // "Add" lies below a screen of 250 by 500; "Next" is on it.
    store->state.mutate([](auto& state) { state.insert_or_assign("draft", TarvikValue::text("Milk")); });
    session.targets = TarvikDriveTargets{{{"Add", {100, 700, 50, 20}}, {"Next", {100, 100, 50, 20}}}, {250, 500}};
    play({{sessionStep("", Move(Move::TapButton{"Add"})), sessionStep("", Move(Move::TapButton{"Add"})),
           sessionStep("", Move(Move::TapButton{"Next"}))},
          {}});
    pass(0ms);
    EXPECT_FALSE(session.cursor.peek()) << "no cursor beyond the screen";
    ASSERT_TRUE(session.reveal.peek());
    EXPECT_EQ(session.reveal.peek()->target, "Add");
    pass(TarvikDriveSession::revealWait - 1ms);
    EXPECT_FALSE(session.cursor.peek());
    EXPECT_EQ(items(), 0U);
    // A measure without the target (its screen laid out anew) brings no cursor either.
    session.targets = TarvikDriveTargets{{}, {250, 500}};
    EXPECT_FALSE(session.cursor.peek());

    // The screen scrolled: the cursor comes where the target is measured now, then the step's pace.
    session.targets = TarvikDriveTargets{{{"Add", {100, 400, 50, 20}}}, {250, 500}};
    // Setting the targets is enough to bring the cursor, without a turn of the queue. The centre
    // is now at y = 410 of 500, so 0.82, and the 900 ms pace counts from this moment.
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 0.82}));
    pass(900ms);
    EXPECT_EQ(items(), 1U);

    // Asking again for the same target is a new ask; a screen that never shows it gets the cursor
    // after the wait, where the target is.
    const auto firstAsk = *session.reveal.peek();
    // This frame runs from y = 480 to 520, so it is partly below a screen 500 high and needs a new
    // ask. Its centre is at 500, hence the position 1.0 once the wait is over.
    session.targets = TarvikDriveTargets{{{"Add", {100, 480, 50, 40}}, {"Next", {100, 100, 50, 20}}}, {250, 500}};
    pass(TarvikDriveSession::pause);
    EXPECT_EQ(session.reveal.peek()->target, "Add");
    // The target is the same in both asks, so the serial is what tells them apart.
    EXPECT_NE(session.reveal.peek()->serial, firstAsk.serial);
    pass(TarvikDriveSession::revealWait - 1ms);
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 0.82})) << "still the last step's cursor";
    pass(1ms);
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 1.0}));

    // A target on the screen gets its cursor at once, with no ask.
    const auto secondAsk = session.reveal.peek();
    pass(900ms);
    EXPECT_EQ(items(), 2U);
    pass(TarvikDriveSession::pause);
    EXPECT_EQ(session.cursor.peek()->position, (Point{0.5, 0.22}));
    EXPECT_EQ(session.reveal.peek(), secondAsk);
}

TEST(DriveTargets, PositionIsTheFrameCentreAsAFraction)
{
    const TarvikDriveTargets targets{{{"Save", {10, 20, 30, 40}}}, {}};
    // The centre is (10 + 15) / 100 = 0.25 across and (20 + 20) / 200 = 0.2 down. Names must match
    // by case, and a zero or negative screen side gives no position at all.
    EXPECT_EQ(targets.position("Save", {100, 200}), (Point{0.25, 0.2}));
    EXPECT_FALSE(targets.position("save", {100, 200}));
    EXPECT_FALSE(targets.position("Save", {0, 200}));
    EXPECT_FALSE(targets.position("Save", {100, -1}));

    // Off the screen is any part of the frame beyond it; nothing is without a frame or a size.
    const struct {
        tarvik::views::Rect frame;
        tarvik::views::Size screen;
        bool offScreen;
    } cases[] = {
        {{10, 20, 30, 40}, {100, 200}, false},    {{0, 0, 100, 200}, {100, 200}, false},
        {{10, 180, 30, 40}, {100, 200}, true},    {{10, -5, 30, 40}, {100, 200}, true},
        {{90, 20, 30, 40}, {100, 200}, true},     {{10, 500, 30, 40}, {0, 0}, false},
        {{10, 160.3, 30, 40}, {100, 200}, false},
    };
    // The last row ends at y = 200.3, beyond the screen by 0.3, and still counts as on it, so a
    // small overshoot is tolerated. With a screen of 0 by 0 nothing counts as off it.
    for (const auto& c : cases) {
        const TarvikDriveTargets measured{{{"Save", c.frame}}, c.screen};
        EXPECT_EQ(measured.offScreen("Save"), c.offScreen) << c.frame.y << " in " << c.screen.height;
        EXPECT_FALSE(measured.offScreen("Other"));
    }
}

} // namespace
