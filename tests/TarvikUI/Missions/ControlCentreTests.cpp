/*
 * Builds the control centre page from plain records, hosts it in a TestHost and looks for the
 * texts and labels it should show. A test sets the fixture's members first and then calls
 * centre(), which hands them to the page with callbacks that note every press. Presses are made on
 * the host and read back from the fixture's counters and id lists. The callbacks leave the records
 * alone, so the tests can also show that a press by itself does not change the page.
 */
#include "TarvikUI/Missions/ControlCentre.hpp"

#include "Support/FixedUuid.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::label;
using views::TestHost;
using views::text;
using views::textContaining;
using views::View;

using State = TarvikSignal::State;

namespace {

// Only the stage varies between runs made here, so a difference between two pages comes from the
// stage. Tests that need another field to differ change it on the returned run, as they do with
// runState and objective.
TarvikRun runAt(TarvikStage stage)
{
    TarvikRun run({.id = uuid(1),
                   .contract = {uuid(2), "Make the greeting say hello, world", {}, {}, true},
                   .stage = stage,
                   .objective = "Run the tests",
                   .because = "The edit is in",
                   .refusals = {"../secrets.txt"},
                   .missionID = uuid(3),
                   .asked = "Make the greeting say hello, world"});
    return run;
}

} // namespace

class ControlCentreTest : public ::testing::Test {
protected:
    // Called with no arguments it gives a page without a run and without a checklist. The
    // callbacks capture this fixture, so a page must not be used after the test that made it; the
    // hosts are locals of the test bodies, which keeps to that.
    TarvikControlCentre centre(std::optional<TarvikRun> run = std::nullopt,
                               std::optional<TarvikCompletion> completion = std::nullopt)
    {
        return {"",
                health,
                std::move(run),
                std::move(completion),
                conflicts,
                findings,
                integrity,
                [this](const TarvikFinding& finding) { dismissed.push_back(finding.id); },
                [this](const TarvikConflict& conflict) { reviewed.push_back(conflict.id); },
                [this] { ++paused; },
                [this] { ++closed; }};
    }

    static EnvironmentValues scheme(ColorScheme colorScheme)
    {
        return EnvironmentValues().with<ColorSchemeKey>(colorScheme);
    }

    // One signal of each of three states: the good one makes the score 1 of 3, shown as 33%, and
    // the watch one adds a label that the findings test counts.
    TarvikHealth health{{{"tests", "Tests", State::good, "212 pass"},
                         {"deps", "Dependencies", State::watch, "Two are a major version behind"},
                         {"docs", "Docs", State::unknown, "Not checked yet"}}};
    std::vector<TarvikConflict> conflicts;
    std::vector<TarvikFinding> findings;
    // No value means there is no report at all, which is not the same as a report without drifts;
    // the card stays hidden for both.
    std::optional<TarvikIntegrityReport> integrity;
    // Ids are kept in the order of the presses, so a test sees which record a row handed back and
    // not just that it called.
    std::vector<std::string> dismissed, reviewed;
    // Counters rather than flags, so that a callback fired twice for one press would show as 2.
    int paused = 0, closed = 0;
};

TEST_F(ControlCentreTest, WithNothingButHealthShowsTheHeaderAndTheHealthCard)
{
    // The checklist is complete but there is no run, so "Ready when" has something to show and
    // must still stay away.
    TestHost host(View(centre(std::nullopt, TarvikCompletion{true, true, true, true, true})), {390, 700});
    EXPECT_TRUE(host.contains(text("CONTROL CENTRE")));
    EXPECT_TRUE(host.contains(text("This project")));
    EXPECT_TRUE(host.contains(text("33%"))) << "one good signal of three; the unknown one counts";
    EXPECT_FALSE(host.contains(text("Ready when"))) << "the checklist lives in the run card";
    EXPECT_FALSE(host.contains(text("Goal")));
    EXPECT_FALSE(host.contains(text("Integrity")));
    host.find(label("Close")).tap();
    EXPECT_EQ(closed, 1);

    // The score is the share of good signals: three of four give 75%. With no signals there is
    // nothing to divide by, and words take the place of a percentage.
    const struct {
        std::vector<State> states;
        std::string shown;
    } scores[] = {{{}, "Nothing measured yet"},
                  {{State::good, State::good, State::good, State::bad}, "75%"},
                  {{State::good}, "100%"},
                  {{State::bad}, "0%"}};
    for (const auto& entry : scores) {
        // (Qt's keywords take the field's name here, so the record is built whole.)
        std::vector<TarvikSignal> shown;
        // The index serves as the id, which keeps the signals of one list distinct.
        for (std::size_t index = 0; index < entry.states.size(); ++index)
            shown.push_back({std::to_string(index), "Signal " + std::to_string(index), entry.states[index], ""});
        health = TarvikHealth{shown};
        TestHost scored(View(centre()), {390, 700});
        EXPECT_TRUE(scored.contains(text(entry.shown))) << entry.shown;
    }
}

TEST_F(ControlCentreTest, IntegrityIsShownOnlyWhenSomethingDrifts)
{
    // The first list, the drifts, is empty. The name in the second list is not enough to bring the
    // card up.
    integrity = TarvikIntegrityReport{{}, {"Local first"}};
    EXPECT_FALSE(TestHost(View(centre()), {390, 700}).contains(text("Integrity")));
    // The level is none and the card still appears, so an entry in the list is what counts, not
    // how severe it is. The two strings inside it are expected joined by a comma and a space.
    integrity->drifts.push_back({"sync", "Local first", {"cloud sync", "hosted login"}, TarvikDrift::Level::none});
    TestHost host(View(centre()), {390, 900});
    EXPECT_TRUE(host.contains(text("Integrity")));
    EXPECT_TRUE(host.contains(text("Moving away from: Local first")));
    EXPECT_TRUE(host.contains(text("cloud sync, hosted login")));
    EXPECT_TRUE(host.contains(text("Still held")));
}

TEST_F(ControlCentreTest, TheStageLadderFollowsTheRunAndOnlyTheStageDecidesThePause)
{
    // The three counts add up to five in every case, one for each row of the ladder. Testing is
    // the fourth row: three done, itself current, one pending. Ready marks all five done. Stopped
    // has the same counts as understanding, so the missing Pause is what tells those two apart
    // here.
    const struct {
        TarvikStage stage;
        int done, current, pending;
        bool pause;
    } cases[] = {
        {TarvikStage::testing, 3, 1, 1, true},
        {TarvikStage::ready, 5, 0, 0, false},
        {TarvikStage::stopped, 0, 1, 4, false},
        {TarvikStage::understanding, 0, 1, 4, true},
    };
    for (const auto& entry : cases) {
        TarvikRun run = runAt(entry.stage);
        // Set to paused in every case, though two of them still expect a Pause button: the run
        // state must have no say in it.
        run.runState = TarvikRunState::paused;
        TestHost host(View(centre(run)), {390, 1200});
        EXPECT_EQ(host.findAll(label("done")).size(), std::size_t(entry.done)) << tarvik::rawName(entry.stage);
        EXPECT_EQ(host.findAll(label("current")).size(), std::size_t(entry.current)) << tarvik::rawName(entry.stage);
        EXPECT_EQ(host.findAll(label("pending")).size(), std::size_t(entry.pending)) << tarvik::rawName(entry.stage);
        EXPECT_EQ(host.contains(text("Pause")), entry.pause) << tarvik::rawName(entry.stage);
        EXPECT_FALSE(host.contains(text("Ready"))) << "ready has no row of its own";
    }
    TestHost testing(View(centre(runAt(TarvikStage::testing))), {390, 1200});
    testing.find(text("Pause")).tap();
    EXPECT_EQ(paused, 1);
    EXPECT_TRUE(testing.contains(text("Pause"))) << "the page does not change after a press";

    // The reason keeps its text and only the objective is emptied, so a missing reason can be put
    // down to the objective.
    TarvikRun quiet = runAt(TarvikStage::implementing);
    quiet.objective.clear();
    TestHost hidden(View(centre(quiet)), {390, 1200});
    EXPECT_FALSE(hidden.contains(text("The edit is in"))) << "an empty objective hides its reason too";
}

TEST_F(ControlCentreTest, RowsCallBackWithTheirOwnRecordAndStay)
{
    // One finding of each weight. The headline counts the urgent one as the 1 thing and the other
    // two as the 2 more.
    findings = {
        {"f1", TarvikFinding::Kind::tests, TarvikFinding::Weight::urgent, "Flaky test", "Fails 1 in 9",
         "Pin the clock"},
        {"f2", TarvikFinding::Kind::security, TarvikFinding::Weight::worth, "Old TLS", "1.1 allowed", "Require 1.3"},
        {"f3", TarvikFinding::Kind::complexity, TarvikFinding::Weight::note, "Long file", "900 lines", "Split it"}};
    conflicts = {{"c1", "Store sessions in the cloud", "d7", "Local first", "Nothing leaves the machine",
                  TarvikConflict::Severity::high, "sessions, cloud"}};
    TestHost host(View(centre()), {390, 1400});
    EXPECT_TRUE(host.contains(text("1 thing worth your attention, and 2 more.")));
    EXPECT_TRUE(host.contains(text("Conflicts with decisions: 1")));
    EXPECT_TRUE(host.contains(text("Against: Local first")));
    // The page holds an urgent finding and a high severity conflict, yet just one element carries
    // this label, so the two do not add one each.
    EXPECT_EQ(host.findAll(label("bad")).size(), 1u);
    EXPECT_EQ(host.findAll(label("watch")).size(), 2u) << "the worth finding and the watch signal";

    // Index 1 is the second finding's button. Taking a middle row shows that a row passes its own
    // record and not the first or the last.
    host.findAll(text("Dismiss"))[1].tap();
    host.find(text("Review")).tap();
    EXPECT_EQ(dismissed, (std::vector<std::string>{"f2"}));
    EXPECT_EQ(reviewed, (std::vector<std::string>{"c1"}));
    EXPECT_TRUE(host.contains(text("Old TLS"))) << "a dismissed finding stays until the host drops it";
}

TEST_F(ControlCentreTest, RendersEveryCardInLightAndDark)
{
    findings = {{"f1", TarvikFinding::Kind::tests, TarvikFinding::Weight::urgent, "Flaky test", "Fails 1 in 9",
                 "Pin the clock"}};
    conflicts = {{"c1", "Store sessions in the cloud", "d7", "Local first", "Nothing leaves the machine",
                  TarvikConflict::Severity::high, "sessions, cloud"}};
    integrity = TarvikIntegrityReport{{{"sync", "Local first", {"cloud sync"}, TarvikDrift::Level::medium}},
                                      {"Plain words"}};
    for (const auto colorScheme : {ColorScheme::light, ColorScheme::dark}) {
        // The checklist mixes true, false and a missing value, so the drawing covers an item of
        // each sort.
        TestHost host(
            View(centre(runAt(TarvikStage::testing), TarvikCompletion{true, false, true, true, std::nullopt})),
            {390, 2000}, scheme(colorScheme));
        expectTextsDrawn(host, {"Flaky test", "Health", "Integrity", "Goal", "Testing", "Ready when",
                                "User flows intact", "../secrets.txt", "Pause"});
        // Each scheme has its own name, or the dark picture would be written under the name of the
        // light one.
        writeRender(host, colorScheme == ColorScheme::dark ? "control-centre-dark" : "control-centre-light");
    }
}

} // namespace tarvik::testing
