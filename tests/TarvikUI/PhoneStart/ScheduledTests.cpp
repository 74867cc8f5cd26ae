/*
 * Tests scheduled tasks first as plain values and then through the screen that lists, creates,
 * pauses and deletes them. An Owner keeps the list and gives the screen a binding to it: a press
 * writes a new list through the binding, the test reads it from the Owner, and the screen follows.
 * Presses that open or close a sheet are followed by a second of advance() before the next lookup.
 * The last tests compare addresses of views and drawings to learn which parts of the screen were
 * kept, and check that kept parts still act on current data.
 */
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/PhoneStart/Scheduled.hpp"
#include "TarvikViews/Internal/Drawing/DisplayList.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

namespace tarvik::testing {

using views::label;
using views::TestHost;
using views::text;
using views::View;
using Cadence = TarvikSchedule::Cadence;
using DestinationKind = TarvikSchedule::DestinationKind;

namespace scheduled_test {

// Every call draws a new id, so two tasks made with the same words are still different tasks. A
// test that needs two with one id has to copy a task instead.
TarvikSchedule task(std::string text, std::string destination, Cadence cadence, int hour, int minute,
                    bool paused = false)
{
    return TarvikSchedule(Uuid::random(), std::move(text), DestinationKind::project, std::move(destination), cadence,
                          hour, minute, paused);
}

TarvikProject project(std::string name)
{
    return TarvikProject(Uuid::random(), std::move(name), TarvikProjectKind::app, "", std::nullopt, {}, "Today", false);
}

TarvikHistoryEntry chat(std::string title)
{
    return TarvikHistoryEntry(Uuid::random(), std::move(title), "2m", false, TarvikPlatform::ios, std::nullopt);
}

// The owner's list, observed as an owner's state is, and the screen over it, with the closes and
// the writes counted.
struct Owner {
    // The three members are shared pointers so that the screen's callbacks and any copy of the
    // Owner work on the same list and counters. It also lets const methods change the list.
    std::shared_ptr<views::Tracked<TarvikSchedules>> list = std::make_shared<views::Tracked<TarvikSchedules>>();
    std::shared_ptr<int> closed = std::make_shared<int>(0);
    // Counts writes made through the binding in screen(). A list handed over with give() is not
    // counted, so a test can set up its data and still expect 0.
    std::shared_ptr<int> writes = std::make_shared<int>(0);

    // A write puts a new list in place, so call this again after a press and do not hold on to a
    // reference from before it.
    const std::vector<TarvikSchedule>& tasks() const { return list->peek(); }
    void give(std::vector<TarvikSchedule> tasks) const { list->set(std::move(tasks)); }

    View screen(std::vector<TarvikProject> projects, std::vector<TarvikHistoryEntry> chats) const
    {
        // The callbacks capture these copies and not the Owner itself, so they stay valid however
        // long the screen keeps them.
        auto kept = list;
        auto counted = writes;
        auto closes = closed;
        // The getter uses get(), which is observed, so the screen follows a change to the list.
        // The tests read with peek() instead.
        return View(TarvikScheduledScreen{
            .schedules = views::Binding<TarvikSchedules>([kept] { return kept->get(); },
                                                         [kept, counted](TarvikSchedules v) {
                                                             kept->set(std::move(v));
                                                             ++*counted;
                                                         }),
            .projects = std::move(projects),
            .chats = std::move(chats),
            .onBack = [closes] { ++*closes; },
        });
    }
};

// The top bar's trailing button, where it would be.
void tapTopBarRight(TestHost& host)
{
    // Mirrors the close button across a host 390 wide: one centred at x 30 gives a tap at 360.
    // Going by position and not by label lets a test press there even when no button is expected.
    // A host of another width would need another number here.
    const views::Rect close = host.find(label(TarvikL10n::s("common.close"))).frame();
    host.tap({390 - (close.midX()), close.midY()});
    host.advance(1);
}

void typeTask(TestHost& host, const std::string& typed)
{
    host.find(label(TarvikL10n::s("scheduled.field.task.placeholder"))).type(typed);
}

// Looked up afresh on each call, because the button's state changes with the text and the
// destination.
bool createEnabled(TestHost& host)
{
    return host.find(views::id("scheduled.create")).isEnabled();
}

} // namespace scheduled_test

using namespace scheduled_test;

TEST(TarvikSchedule, SummaryGivesWhereThenCadenceAndTimeAsStored)
{
    const std::string weekly = TarvikL10n::s("scheduled.cadence.weekly");
    const std::string daily = TarvikL10n::s("scheduled.cadence.daily");
    // Hour and minute are padded to two digits but not limited, so minute 100 comes out as 07:100.
    // An empty destination leaves the separator with its leading space.
    const struct {
        std::string destination;
        Cadence cadence;
        int hour, minute;
        std::string summary;
    } cases[] = {
        {"Launch", Cadence::weekly, 7, 5, "Launch \u00B7 " + weekly + " 07:05"},
        {"Launch", Cadence::daily, 9, 0, "Launch \u00B7 " + daily + " 09:00"},
        {"Launch", Cadence::daily, 23, 59, "Launch \u00B7 " + daily + " 23:59"},
        {"Launch", Cadence::daily, 7, 100, "Launch \u00B7 " + daily + " 07:100"},
        {"", Cadence::weekly, 7, 5, " \u00B7 " + weekly + " 07:05"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(task("Write the notes", each.destination, each.cadence, each.hour, each.minute).summary(),
                  each.summary);
    // If the lookup gave back the key for want of a text, the cases above would compare keys with
    // keys and still pass.
    EXPECT_NE(weekly, "scheduled.cadence.weekly") << "the cadence has a text of its own";
}

TEST(TarvikSchedule, RawValuesMatchExactlyAndOnlyTheCadenceIsWritten)
{
    EXPECT_EQ(TarvikScheduleCadence::fromRawValue("weekdays"), Cadence::weekdays);
    EXPECT_EQ(TarvikScheduleDestination::fromRawValue("chat"), DestinationKind::chat);
    // A capital letter, one letter too many and an empty string must all fail: there is no case
    // folding and no prefix match.
    for (const char* other : {"Weekly", "weeklyy", "DAILY", ""})
        EXPECT_FALSE(TarvikScheduleCadence::fromRawValue(other)) << other;
    for (const char* other : {"Project", "chats"})
        EXPECT_FALSE(TarvikScheduleDestination::fromRawValue(other)) << other;

    EXPECT_EQ(json::dump(json::encode(Cadence::weekdays)), "\"weekdays\"");
    EXPECT_EQ(json::decode<Cadence>(json::parse("\"weekly\"")), Cadence::weekly);
    // An unknown cadence and a known one in the wrong case must fail alike.
    for (const char* other : {"\"hourly\"", "\"Weekly\""}) {
        try {
            // The decoded value is dropped because only the exception matters; coming back
            // normally is recorded as a failure on the next line.
            json::decode<Cadence>(json::parse(other));
            ADD_FAILURE() << other << " decoded";
        } catch (const json::DecodeError& error) {
            EXPECT_EQ(error.kind, json::DecodeError::Kind::dataCorrupted) << other;
        }
    }
}

TEST(TarvikSchedule, EveryFieldCountsForEqualityAndHashing)
{
    const TarvikSchedule base(Uuid::random(), "Check the build", DestinationKind::chat, "Standup", Cadence::weekdays, 8,
                              30, false, std::nullopt);
    // One copy of the base for each of the nine fields, with a single change in each, so a field
    // left out of the comparison or the hash is named by its index. A new field needs another copy
    // here and a higher count below.
    std::vector<TarvikSchedule> changed(9, base);
    changed[0].id = Uuid::random();
    changed[1].task += "!";
    changed[2].destinationKind = DestinationKind::project;
    changed[3].destinationName = "Standups";
    changed[4].cadence = Cadence::weekly;
    changed[5].hour = 9;
    changed[6].minute = 31;
    changed[7].isPaused = true;
    // The base has no last run, and an empty string must not count as the same thing.
    changed[8].lastRun = "";
    const std::hash<TarvikSchedule> hash;
    std::unordered_set<std::size_t> hashes{hash(base)};
    for (std::size_t field = 0; field < changed.size(); ++field) {
        EXPECT_NE(changed[field], base) << "field " << field;
        hashes.insert(hash(changed[field]));
    }
    // The base and nine changed copies make ten. If a field were missing from the hash, its copy
    // would fall together with the base and leave nine.
    EXPECT_EQ(hashes.size(), 10u) << "each change moves the hash";
    EXPECT_EQ(hash(TarvikSchedule(base)), hash(base));

    // The two are given the same last run separately, so the comparison has to look at the text
    // and not just at whether there is one.
    TarvikSchedule ran = base;
    ran.lastRun = "yesterday";
    TarvikSchedule ranToo = base;
    ranToo.lastRun = "yesterday";
    EXPECT_EQ(ran, ranToo);

    // Takes no destination kind and must fill in project itself.
    const auto made = TarvikSchedule::forProject(base.id, "Ship", "Orbit", Cadence::daily, 6, 15, true);
    EXPECT_EQ(made.destinationKind, DestinationKind::project);
    EXPECT_EQ(made.destinationName, "Orbit");
    EXPECT_EQ(made, TarvikSchedule(base.id, "Ship", DestinationKind::project, "Orbit", Cadence::daily, 6, 15, true));
}

TEST(TarvikScheduledScreen, EmptyStateComposesOnlyWithADestinationAndATaskOfMoreThanBlanks)
{
    Owner owner;
    TestHost host(owner.screen({}, {}), {390, 844});
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("scheduled.empty.title"))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("scheduled.title")))) << "the empty state has no header";
    // Presses the place where the button would be. The task field staying away shows that nothing
    // there opens the composer.
    tapTopBarRight(host);
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("scheduled.field.task")))) << "no right button while empty";

    host.find(text(TarvikL10n::s("scheduled.new"))).tap();
    host.advance(1);
    ASSERT_TRUE(host.contains(text(TarvikL10n::s("scheduled.destination.empty.project"))));
    typeTask(host, "Write the weekly notes");
    EXPECT_FALSE(createEnabled(host)) << "no project to send it to";
    host.find(text(TarvikL10n::s("scheduled.destination.chat"))).tap();
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("scheduled.destination.empty.chat"))));
    // The button is disabled, and pressing it anyway must neither add a task nor write. The write
    // count is checked as well because writing back an empty list would leave the list looking
    // untouched.
    host.find(views::id("scheduled.create")).tap();
    EXPECT_TRUE(owner.tasks().empty());
    EXPECT_EQ(*owner.writes, 0);
    writeRender(host, "scheduled-composer-empty");

    // The screen's bar and the composer over it both have a close button; the last one found is
    // the composer's. Once that sheet is gone, the next press reaches the screen's own and counts
    // as going back.
    host.findAll(label(TarvikL10n::s("common.close"))).back().tap();
    host.advance(1);
    host.find(label(TarvikL10n::s("common.close"))).tap();
    EXPECT_EQ(*owner.closed, 1);
}

TEST(TarvikScheduledScreen, StartingPicksTheKindAndFirstNameTheListsOffer)
{
    // A project is preferred whenever there is one, and chats serve only when there is none. In
    // both lists the first name is taken. The third case has blanks around the name, which must be
    // kept as they are.
    const struct {
        std::vector<TarvikProject> projects;
        std::vector<TarvikHistoryEntry> chats;
        DestinationKind kind;
        std::string destination;
    } cases[] = {
        {{}, {chat("Standup"), chat("Retro")}, DestinationKind::chat, "Standup"},
        {{project("Orbit"), project("Atlas")}, {chat("Standup")}, DestinationKind::project, "Orbit"},
        {{project("  Launch  ")}, {}, DestinationKind::project, "  Launch  "},
    };
    for (const auto& each : cases) {
        Owner owner;
        TestHost host(owner.screen(each.projects, each.chats), {390, 844});
        host.find(text(TarvikL10n::s("scheduled.new"))).tap();
        host.advance(1);
        // Blanks and tabs at both ends are trimmed when the task is created, in contrast to the
        // destination's name.
        typeTask(host, " \t Check the numbers\t ");
        ASSERT_TRUE(createEnabled(host)) << each.destination;
        host.find(views::id("scheduled.create")).tap();
        host.advance(1);
        ASSERT_EQ(owner.tasks().size(), 1u) << each.destination;
        const TarvikSchedule& made = owner.tasks().front();
        EXPECT_EQ(made.task, "Check the numbers");
        EXPECT_EQ(made.destinationKind, each.kind);
        EXPECT_EQ(made.destinationName, each.destination) << "stored untrimmed";
        // The id is random, so it is taken from the new task. The other fields must be the
        // starting values: daily at 09:00, not paused, with no last run.
        EXPECT_EQ(made, TarvikSchedule(made.id, "Check the numbers", each.kind, each.destination, Cadence::daily, 9, 0,
                                       false, std::nullopt));
        EXPECT_EQ(*owner.writes, 1);
        EXPECT_FALSE(host.contains(text(TarvikL10n::s("scheduled.field.task")))) << "the sheet closed";
        EXPECT_TRUE(host.contains(text(TarvikL10n::s("scheduled.title"))));
    }
}

TEST(TarvikScheduledScreen, BlanksCannotBeCreatedButALineBreakCanAndReopeningResets)
{
    Owner owner;
    // With one task in the list the screen is not in its empty state, so the bar has the button
    // that opens the composer.
    owner.give({task("Existing", "Orbit", Cadence::weekly, 7, 5)});
    TestHost host(owner.screen({project("Orbit")}, {chat("Standup")}), {390, 844});
    tapTopBarRight(host);
    typeTask(host, " \t \t");
    EXPECT_FALSE(createEnabled(host));

    // Changed values are dropped by the close button; the next start shows the defaults again.
    host.find(text(TarvikL10n::s("scheduled.cadence.weekly"))).tap();
    host.find(text(TarvikL10n::s("scheduled.destination.chat"))).tap();
    host.findAll(label(TarvikL10n::s("common.close"))).back().tap();
    host.advance(1);
    EXPECT_EQ(owner.tasks().size(), 1u);
    tapTopBarRight(host);
    EXPECT_TRUE(host.contains(text("Orbit"))) << "the project kind again";
    typeTask(host, "One");
    // Shift with Return puts a line break into the text, where the composer's button is still left
    // to create the task.
    host.press(views::Key::returnKey, {.shift = true});
    host.type("two ");
    ASSERT_TRUE(createEnabled(host));
    host.find(views::id("scheduled.create")).tap();
    host.advance(1);
    ASSERT_EQ(owner.tasks().size(), 2u);
    EXPECT_EQ(owner.tasks().front().task, "Existing") << "appended after the others";
    const TarvikSchedule& made = owner.tasks().back();
    // The break inside the text survives, while the blank typed after "two" is trimmed.
    EXPECT_EQ(made.task, "One\ntwo");
    // Weekly and the chat kind were picked before the close, so daily and Orbit here show that
    // nothing carried over.
    EXPECT_EQ(made.cadence, Cadence::daily);
    EXPECT_EQ(made.destinationName, "Orbit");
    EXPECT_EQ(made.hour, 9);
    EXPECT_EQ(made.minute, 0);
    EXPECT_FALSE(made.isPaused);
    EXPECT_FALSE(made.lastRun);
}

TEST(TarvikScheduledScreen, PauseFlipsTheFirstOfAnIdAndDeleteRemovesEveryOne)
{
    Owner owner;
    const TarvikSchedule twin = task("Twin", "Orbit", Cadence::daily, 9, 0);
    // The same task stands first and last, under one id, with a paused one between them. Acting on
    // an id can then be told apart from acting on a row.
    owner.give({twin, task("Other", "Atlas", Cadence::weekdays, 18, 30, true), twin});
    TestHost host(owner.screen({}, {}), {390, 844});
    // A paused row wraps its usual summary in another text, so the whole line is built here from
    // both.
    const std::string pausedSummary = TarvikL10n::s(
        "scheduled.paused", {"Atlas \u00B7 " + TarvikL10n::s("scheduled.cadence.weekdays") + " 18:30"});
    EXPECT_TRUE(host.contains(text(pausedSummary)));
    EXPECT_EQ(host.findAll(label(TarvikL10n::s("scheduled.resume"))).size(), 1u);
    for (const auto colorScheme : {views::ColorScheme::light, views::ColorScheme::dark}) {
        TestHost shown(owner.screen({}, {}), {390, 844},
                       views::EnvironmentValues().with<views::ColorSchemeKey>(colorScheme));
        writeRender(shown, colorScheme == views::ColorScheme::dark ? "scheduled-list-dark" : "scheduled-list-light");
    }

    // The list as the owner gave it, sharing its tasks with the screen's reads.
    const TarvikSchedules given = owner.list->peek();
    // The first and third rows offer Pause at this point, and the first is pressed.
    host.findAll(label(TarvikL10n::s("scheduled.pause"))).front().tap();
    host.advance(1);
    EXPECT_TRUE(owner.tasks()[0].isPaused);
    EXPECT_FALSE(owner.tasks()[2].isPaused) << "only the first task of that id";
    EXPECT_FALSE(given[0].isPaused) << "a pause writes a new list and leaves the shared one as it was";
    host.find(label(TarvikL10n::s("scheduled.resume"))).tap(); // the first row's own button comes first
    host.advance(1);
    EXPECT_EQ(*owner.writes, 2);

    // Resuming the paused one restores its plain summary.
    host.findAll(label(TarvikL10n::s("scheduled.resume"))).front().tap();
    host.advance(1);
    EXPECT_FALSE(host.contains(text(pausedSummary)));

    // Cancel keeps everything; the destructive choice removes every task of the id.
    host.findAll(label(TarvikL10n::s("sidebar.history.delete"))).front().tap();
    host.advance(1);
    // Cancel is looked up from the end so that the confirmation's own button is taken. All three
    // tasks must still be there afterwards.
    host.findAll(text(TarvikL10n::s("common.cancel"))).back().tap();
    host.advance(1);
    EXPECT_EQ(owner.tasks().size(), 3u);
    host.findAll(label(TarvikL10n::s("sidebar.history.delete"))).front().tap();
    host.advance(1);
    ASSERT_TRUE(host.contains(text(TarvikL10n::s("scheduled.delete.confirm"))));
    // The confirmation's button is found by its text, the last on the screen, while the rows'
    // buttons are found by their label. Both twins go, and 3 tasks become 1.
    host.findAll(text(TarvikL10n::s("sidebar.history.delete"))).back().tap();
    host.advance(1);
    ASSERT_EQ(owner.tasks().size(), 1u);
    EXPECT_EQ(owner.tasks().front().task, "Other");

    host.find(label(TarvikL10n::s("sidebar.history.delete"))).tap();
    host.advance(1);
    host.findAll(text(TarvikL10n::s("sidebar.history.delete"))).back().tap();
    host.advance(1);
    EXPECT_TRUE(owner.tasks().empty());
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("scheduled.empty.title"))));
    EXPECT_FALSE(host.contains(text(TarvikL10n::s("scheduled.title"))));
}

// What a view was last evaluated from and drawn with: both stay while the view is kept.
struct KeptView {
    const void* view;
    const void* drawing;
};

KeptView keptView(TestHost& host, const views::Query& query)
{
    // A node that has not been drawn has no drawing and gives null here, so call render() on the
    // host before comparing drawings.
    views::detail::Node* node = host.find(query).node();
    return {node->desc.get(), node->drawing ? node->drawing->list.get() : nullptr};
}

KeptView rowTitle(TestHost& host, const std::string& title)
{
    return keptView(host, text(title));
}

// An owner whose back action and projects change with each press of "Next owner", over one list.
struct ChangingOwner {
    Owner owner;
    // Shared, because the host works on its own copy of this view while the test reads the calls
    // from the original.
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

    // The generation begins at 1 and goes up with each press. At 1 the screen is offered Orbit,
    // and from 2 on Atlas. The back action captures the number by value, so a recorded call tells
    // which evaluation's action was run.
    View body(views::ViewContext& context) const
    {
        const auto generation = context.state<int>("generation", 1);
        TarvikScheduledScreen screen{
            .schedules = views::Binding<TarvikSchedules>(*owner.list),
            .projects = {project(generation.get() > 1 ? "Atlas" : "Orbit")},
            .chats = {},
            .onBack = [calls = calls,
                       number = generation.get()] { calls->push_back("back to owner " + std::to_string(number)); },
        };
        return views::VStack(
            {views::Button([generation] { generation.set(generation.get() + 1); }, views::Text("Next owner")),
             View(std::move(screen))});
    }
};

TEST(TarvikScheduledScreen, OnlyARowWhoseTaskChangedIsEvaluatedAndDrawnAgain)
{
    Owner owner;
    owner.give({task("First", "Orbit", Cadence::daily, 9, 0), task("Second", "Atlas", Cadence::weekly, 7, 5),
                task("Third", "Orbit", Cadence::weekdays, 18, 30)});
    TestHost host(owner.screen({}, {}), {390, 844});
    // Drawings exist only after a render, and the addresses noted next are what the later ones are
    // compared with.
    host.render();
    const KeptView first = rowTitle(host, "First");
    const KeptView second = rowTitle(host, "Second");
    // Two missing drawings would compare equal, and the check that this row was kept would then
    // prove nothing.
    ASSERT_NE(second.drawing, nullptr);
    const views::Query close = label(TarvikL10n::s("common.close"));
    const KeptView bar = keptView(host, close);

    host.findAll(label(TarvikL10n::s("scheduled.pause"))).front().tap();
    host.advance(1);
    host.render();
    ASSERT_TRUE(owner.tasks()[0].isPaused);
    const KeptView firstPaused = rowTitle(host, "First");
    // The paused row must be new in both respects, while the second row and the bar must give the
    // same two addresses as before.
    EXPECT_NE(firstPaused.view, first.view);
    EXPECT_NE(firstPaused.drawing, first.drawing) << "a paused title is drawn in the secondary colour";
    EXPECT_EQ(rowTitle(host, "Second").view, second.view);
    EXPECT_EQ(rowTitle(host, "Second").drawing, second.drawing);
    EXPECT_EQ(keptView(host, close).view, bar.view) << "the bar shows what it showed";
    EXPECT_EQ(keptView(host, close).drawing, bar.drawing);

    // The owner renames the third task: that row follows, the second is still the one kept.
    std::vector<TarvikSchedule> renamed = owner.tasks();
    renamed[2].task = "Third, renamed";
    owner.give(renamed);
    host.advance(1);
    host.render();
    EXPECT_TRUE(host.contains(text("Third, renamed")));
    EXPECT_EQ(rowTitle(host, "Second").view, second.view);

    // The kept row's buttons come from an earlier evaluation and act on the list as it is now.
    host.findAll(label(TarvikL10n::s("scheduled.pause")))[0].tap();
    host.advance(1);
    ASSERT_EQ(owner.tasks().size(), 3u);
    EXPECT_TRUE(owner.tasks()[0].isPaused);
    EXPECT_TRUE(owner.tasks()[1].isPaused);
    EXPECT_EQ(owner.tasks()[2].task, "Third, renamed");
    // The third row's button. Deleting goes by the task that was renamed, and leaves First and
    // Second.
    host.findAll(label(TarvikL10n::s("sidebar.history.delete")))[2].tap();
    host.advance(1);
    host.findAll(text(TarvikL10n::s("sidebar.history.delete"))).back().tap();
    host.advance(1);
    ASSERT_EQ(owner.tasks().size(), 2u);
    EXPECT_EQ(owner.tasks()[1].task, "Second");
}

TEST(TarvikScheduledScreen, AKeptBarActsForTheOwnerAsItIsNow)
{
    // The host gets a copy, but the list and the calls are shared pointers, so the test can read
    // both from here.
    const ChangingOwner changing;
    changing.owner.give({task("First", "Orbit", Cadence::daily, 9, 0)});
    TestHost host(changing, {390, 844});
    host.render();
    const views::Query close = label(TarvikL10n::s("common.close"));
    const KeptView bar = keptView(host, close);

    host.find(text("Next owner")).tap();
    host.advance(1);
    host.render();
    // An assertion that stops the test: if the bar had been built anew, the presses below would
    // say nothing about a kept one.
    ASSERT_EQ(keptView(host, close).view, bar.view) << "the bar shows what it showed";
    host.find(close).tap();
    // Exactly one call, and from the second owner. A bar still holding its first action would have
    // recorded owner 1.
    EXPECT_EQ(*changing.calls, (std::vector<std::string>{"back to owner 2"}));

    // Composing from the kept bar starts with the projects the owner gives now.
    tapTopBarRight(host);
    typeTask(host, "Check the numbers");
    host.find(views::id("scheduled.create")).tap();
    host.advance(1);
    ASSERT_EQ(changing.owner.tasks().size(), 2u);
    // Nothing was picked in the composer, so the name is the first project on offer. Orbit here
    // would mean that the kept bar had opened it with the earlier projects.
    EXPECT_EQ(changing.owner.tasks().back().destinationName, "Atlas");
}

} // namespace tarvik::testing
