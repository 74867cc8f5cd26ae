/*
 * Builds a world screen from small hand-made brains, snapshots and universes, puts it in a test
 * host of fixed size and checks which texts, frames and callbacks come out after taps, typing and
 * key presses. Helpers at the top make the inputs, and expected wording comes from the same
 * localisation table the screen uses, so the checks do not depend on the language. Several tests
 * switch panes or replace the inputs midway, to see what the screen keeps and what it works out
 * again. One test skips the host and calls the work alert's functions directly on bindings over
 * its own storage. The last one also writes pictures of two panes in the light and dark schemes.
 */
#include "TarvikKit/SystemModel/World.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/TopBar.hpp"
#include "TarvikUI/WorldScreen/MeasureLabel.hpp"
#include "TarvikUI/WorldScreen/WorldScreen.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {

using views::Binding;
using views::ColorScheme;
using views::ColorSchemeKey;
using views::EnvironmentValues;
using views::label;
using views::TestHost;
using views::text;
using views::textContaining;
using views::View;
using Pane = TarvikWorldScreen::Pane;

namespace world_screen_tests {

// The name is made different from the id on purpose: for "cart" it is "The cart". A test that
// finds the exact text "cart, checkout" has therefore found ids, not names.
TarvikComponent component(std::string id, TarvikComponentKind kind, std::vector<std::string> tests = {})
{
    TarvikComponent made;
    made.id = id;
    made.name = "The " + id;
    made.kind = kind;
    made.tests = std::move(tests);
    return made;
}

// Two screens and a store, one service: the screens call the service, which writes the store.
TarvikBrain shopBrain()
{
    TarvikBrain brain;
    brain.name = "Shop";
    brain.components = {component("cart", TarvikComponentKind::ui, {"CartTests"}),
                        component("checkout", TarvikComponentKind::ui),
                        component("orders", TarvikComponentKind::service), component("db", TarvikComponentKind::data)};
    // Edges refer to components by id. Grouped by kind, they make UI depend on "orders", and
    // SERVICE depend on "db" while being depended on by "cart" and "checkout"; the region tests
    // count on exactly these links.
    brain.edges = {{"cart", "orders", TarvikEdgeKind::calls},
                   {"checkout", "orders", TarvikEdgeKind::calls},
                   {"orders", "db", TarvikEdgeKind::writes}};
    return brain;
}

// Without an id, a random one is taken, so two calls with equal arguments still give two different
// snapshots. Pass an id when the order of snapshots taken at the same moment matters.
TarvikSnapshot snapshot(std::string label, double takenAt, TarvikBrain brain, bool restorable,
                        std::optional<Uuid> id = std::nullopt)
{
    TarvikSnapshot made{id.value_or(Uuid::random()), Date{takenAt}, std::move(label), std::move(brain), {}};
    // Having document bytes is what makes a snapshot restorable; the flag is not stored anywhere
    // else. The content here is a bare pair of braces, as these tests hand the snapshot back but
    // do not load it.
    if (restorable)
        made.document = Bytes{'{', '}'};
    return made;
}

// Fills in what most tests do not care about: no universes, and callbacks that do nothing. Tests
// that need universes or the advance callback construct the screen themselves.
TarvikWorldScreen screen(
    TarvikBrain brain, Pane opening, std::vector<TarvikSnapshot> snapshots = {},
    std::function<void(const TarvikSnapshot&)> onRestore = [](const TarvikSnapshot&) {},
    std::function<void()> onBack = [] {})
{
    return TarvikWorldScreen(
        std::move(brain), opening, std::move(snapshots), {}, std::nullopt, std::move(onRestore),
        [](const std::string&, const std::string&) {}, std::move(onBack));
}

// Looks the expected text up by key, so a reworded or translated string does not break a test.
std::string l10n(const char* key)
{
    return TarvikL10n::s(key);
}

// A screen's state over storage of the test's own.
struct StateStore {
    std::optional<TarvikUniverse> advancing;
    std::string intent;
    // The bindings hold a plain pointer to this store, so it must stay alive and in place for as
    // long as the returned state is used. Reads and writes go straight to its two fields, which
    // lets a test set them before a call and inspect them after it.
    TarvikWorldScreen::State state()
    {
        auto* self = this;
        const auto none = [] { return Binding<std::optional<std::string>>::constant(std::nullopt); };
        // The fields are given by position and must follow the order in which State declares them.
        // The three optional strings share one type, so swapping them would still compile.
        return {Binding<Pane>::constant(Pane::universes),
                none(),
                none(),
                none(),
                Binding<int>::constant(10000),
                Binding<std::optional<TarvikUniverse>>(
                    [self] { return self->advancing; },
                    [self](std::optional<TarvikUniverse> value) { self->advancing = std::move(value); }),
                Binding<std::string>([self] { return self->intent; },
                                     [self](std::string value) { self->intent = std::move(value); })};
    }
};

// The detail text and the brain are the same whatever the arguments, so two universes differ just
// by id and name. The detail is what the work alert is expected to quote.
TarvikUniverse lean(std::string id = "u1", std::string name = "Lean")
{
    return {std::move(id), std::move(name), "fewer parts", shopBrain(), std::nullopt, {}, {}};
}

// An owner that hands the screen shared inputs and builds it anew whenever they change, as the
// window does.
struct SharedInputsOwner {
    // Neither pointer is owned: the tracked values must outlive the host that shows this view.
    views::Tracked<TarvikWorldScreen::SharedBrain>* brain;
    views::Tracked<TarvikWorldScreen::SharedSnapshots>* snapshots;
    Pane opening;
    // Both tracked values are read inside body, so a later set reaches the screen when the next
    // frame builds it again.
    View body() const { return View(TarvikWorldScreen(brain->get(), opening, snapshots->get(), {}, std::nullopt)); }
};

} // namespace world_screen_tests

using namespace world_screen_tests;

TEST(WorldScreen, PanesAreNamedOnlyByTheirExactRawValues)
{
    std::vector<std::string> ids;
    // The order counts too: the ids are compared as a list, so moving a pane in allCases fails
    // here.
    for (const Pane pane : TarvikWorldScreen::allCases())
        ids.push_back(TarvikWorldScreen::id(pane));
    EXPECT_EQ(ids, (std::vector<std::string>{"map", "simulate", "universes", "living", "time"}));
    EXPECT_EQ(TarvikWorldScreen::pane("living"), Pane::living);
    // A capital letter, an extra letter, nothing at all and a leading space: the lookup neither
    // folds case nor trims, and answers with no pane instead of a default one.
    for (const char* other : {"Map", "times", "", " map"})
        EXPECT_EQ(TarvikWorldScreen::pane(other), std::nullopt) << other;
    EXPECT_EQ(TarvikWorldScreen::title(Pane::time), l10n("world.pane.time"));
}

TEST(WorldScreen, HeaderShowsTheBrainsNameOrTheTitleUnderAnUpperCaseEyebrow)
{
    TarvikBrain unnamed = shopBrain();
    // An empty name is the case in which the header falls back to the screen's general title.
    unnamed.name.clear();
    TestHost named(View(screen(shopBrain(), Pane::map)), {420, 800});
    TestHost plain(View(screen(unnamed, Pane::map)), {420, 800});
    EXPECT_TRUE(named.contains(text("Shop")));
    EXPECT_TRUE(plain.contains(text(l10n("world.title"))));
    EXPECT_TRUE(plain.contains(text(tarvik::text::uppercased(l10n("world.eyebrow")))));
}

TEST(WorldScreen, CloseCallsOnBackAtEveryPressWhateverThePane)
{
    int backs = 0;
    TestHost host(View(screen(
                      shopBrain(), Pane::map, {}, [](const TarvikSnapshot&) {}, [&backs] { ++backs; })),
                  {420, 800});
    // The close button has no text of its own to look for, so it is found by the accessibility
    // label the top bar derives from its icon.
    const std::string close = TarvikTopBar::leadingLabel(TarvikIconGlyph::system("xmark"));
    host.find(label(close)).tap();
    // Changing the pane between the two presses shows that the button does not depend on the pane
    // it was first shown with. The placeholder checked at the end proves that the switch really
    // took place, since this screen has no snapshots.
    host.find(text(l10n("world.pane.time"))).tap();
    host.find(label(close)).tap();
    EXPECT_EQ(backs, 2);
    EXPECT_TRUE(host.contains(text(l10n("world.time.empty"))));
}

TEST(WorldScreen, MapRegionsUnfoldOneAtATimeAndStayUnfoldedAcrossPanes)
{
    TestHost host(View(screen(shopBrain(), Pane::map)), {420, 900});
    // Regions by kind in text order, each head upper-cased, all folded at first.
    const double data = host.find(text("DATA")).frame().y;
    const double service = host.find(text("SERVICE")).frame().y;
    const double ui = host.find(text("UI")).frame().y;
    EXPECT_LT(data, service);
    EXPECT_LT(service, ui);
    // An unfolded region shows one parts heading, so the number of these headings is the number of
    // unfolded regions.
    const auto parts = [&host] { return host.findAll(text(l10n("world.parts"))).size(); };
    EXPECT_EQ(parts(), 0u);

    host.find(text("UI")).tap();
    EXPECT_TRUE(host.contains(text("cart, checkout")));
    EXPECT_TRUE(host.contains(text("orders"))); // what UI depends on
    // Tapping a second head while UI is open must fold UI as well, hence the count of one and not
    // two below.
    host.find(text("DATA")).tap();
    EXPECT_FALSE(host.contains(text("cart, checkout")));
    EXPECT_TRUE(host.contains(text("db")));
    EXPECT_EQ(parts(), 1u);

    // Another pane and back: DATA is still the unfolded region.
    host.find(text(l10n("world.pane.time"))).tap();
    // Confirms that the map has really gone before coming back to it; otherwise the check after
    // the return would prove nothing.
    EXPECT_FALSE(host.contains(text("DATA")));
    host.find(text(l10n("world.pane.map"))).tap();
    EXPECT_TRUE(host.contains(text("db")));
    EXPECT_EQ(parts(), 1u);

    // A tap on the head that is already open folds it and leaves no region open.
    host.find(text("DATA")).tap();
    EXPECT_EQ(parts(), 0u);
}

TEST(WorldScreen, RegionDetailShowsOnlyTheListsItHasAndTheRemovalReach)
{
    TarvikBrain brain = shopBrain();
    // A region with no edges in or out of it.
    brain.components.push_back(component("cron", TarvikComponentKind::infrastructure));
    TestHost host(View(screen(brain, Pane::map)), {420, 1200});
    host.find(text("INFRASTRUCTURE")).tap();
    // With no edges, both dependency lists are left out altogether. The tests heading stays
    // although "cron" has no tests, and so does the removal section.
    EXPECT_TRUE(host.contains(text("cron")));
    EXPECT_FALSE(host.contains(text(l10n("world.depends"))));
    EXPECT_FALSE(host.contains(text(l10n("world.dependedon"))));
    EXPECT_TRUE(host.contains(text(l10n("world.tests"))));
    EXPECT_TRUE(host.contains(text(l10n("world.impact.title"))));
    EXPECT_FALSE(host.contains(textContaining(TarvikL10n::s("world.impact.unresolved", {""}))));

    // The service region is depended on by the screens and depends on the store; what removing it
    // reaches is counted, without fraction digits.
    const std::string reach = std::to_string(TarvikWorld::removal({"orders"}, brain).reached.size());
    // A reach of zero would make the comparison below too weak to mean anything, so the test stops
    // here if the sample brain ever stops giving one.
    ASSERT_NE(reach, "0");
    host.find(text("SERVICE")).tap();
    EXPECT_TRUE(host.contains(text(l10n("world.depends"))));
    EXPECT_TRUE(host.contains(text(l10n("world.dependedon"))));
    EXPECT_TRUE(host.contains(text("cart, checkout")));
    const auto reached = host.find(text(l10n("world.impact.reached"))).frame();
    // The same digits may also stand elsewhere on the map, so finding them is not enough: one
    // match must share a row with its label. With the label's middle at 300, a number centred at
    // 302 counts and one at 340 does not.
    bool countShown = false;
    for (auto& element : host.findAll(text(reach)))
        countShown = countShown || std::abs(element.frame().midY() - reached.midY()) < 4;
    EXPECT_TRUE(countShown);
}

TEST(WorldScreen, MapOfABrainWithoutComponentsIsOnlyThePlaceholder)
{
    // A default brain has neither components nor edges, so there are no regions to draw and the
    // components heading must go as well.
    TestHost host(View(screen(TarvikBrain{}, Pane::map)), {420, 800});
    EXPECT_TRUE(host.contains(text(l10n("world.empty"))));
    EXPECT_FALSE(host.contains(text(l10n("world.components"))));
}

TEST(WorldScreen, KeptMapAndTimelineFollowEveryNewBrainAndSnapshotList)
{
    using Snapshots = std::vector<TarvikSnapshot>;
    // Inputs are shared pointers to constant data, so a change is made by setting a new pointer
    // and never by editing the object the screen already holds.
    views::Tracked<TarvikWorldScreen::SharedBrain> brain{std::make_shared<const TarvikBrain>(shopBrain())};
    views::Tracked<TarvikWorldScreen::SharedSnapshots> snapshots{std::make_shared<const Snapshots>()};
    TestHost map(View(SharedInputsOwner{&brain, &snapshots, Pane::map}), {420, 1200});
    EXPECT_FALSE(map.contains(text("INFRASTRUCTURE")));

    TarvikBrain grown = shopBrain();
    grown.components.push_back(component("cron", TarvikComponentKind::infrastructure));
    brain.set(std::make_shared<const TarvikBrain>(grown));
    // The host has to run a frame after a set, so that the screen is built from the new value
    // before its texts are checked.
    map.frame();
    EXPECT_TRUE(map.contains(text("INFRASTRUCTURE"))) << "a new brain is mapped again";
    brain.set(std::make_shared<const TarvikBrain>(shopBrain()));
    map.frame();
    EXPECT_FALSE(map.contains(text("INFRASTRUCTURE"))) << "and so is a smaller one";

    // The second host starts from the same tracked values, with the brain back at its first form
    // and the snapshot list still empty.
    TestHost time(View(SharedInputsOwner{&brain, &snapshots, Pane::time}), {420, 1200});
    EXPECT_TRUE(time.contains(text(l10n("world.time.empty"))));
    snapshots.set(std::make_shared<const Snapshots>(
        Snapshots{snapshot("Opened", 100, shopBrain(), true), snapshot("Rebuilt", 200, grown, false)}));
    time.frame();
    EXPECT_TRUE(time.contains(text("Rebuilt")));
    // This list has the same length and the same times as the one before; one label and the random
    // ids differ. A timeline kept by count or by date would go on showing "Rebuilt".
    snapshots.set(std::make_shared<const Snapshots>(
        Snapshots{snapshot("Opened", 100, shopBrain(), true), snapshot("Renamed", 200, grown, false)}));
    time.frame();
    EXPECT_TRUE(time.contains(text("Renamed")));
    EXPECT_FALSE(time.contains(text("Rebuilt")));
}

TEST(WorldScreen, MeasureValuesTakeTwoDigitsOnlyForFractionsBelowTen)
{
    struct Case {
        TarvikMeasure measure;
        std::string shown;
    };
    // A whole number shows no fraction, 2.5 becomes "2.50", and 42.7 is past ten and rounds to
    // "43". The limit goes by size, so -3.5 keeps its two digits. An estimate is shown as value
    // minus spread to value plus spread: 40 and 20 give 20 to 60, while 2.5 and 1.25 give 1.25 to
    // 3.75.
    const std::vector<Case> cases{
        {TarvikMeasure::counted(3, "b"), "3"},
        {TarvikMeasure::derived(2.5, "b"), "2.50"},
        {TarvikMeasure::derived(9.99, "b"), "9.99"},
        {TarvikMeasure::derived(42.7, "b"), "43"},
        {TarvikMeasure::derived(-3.5, "b"), "-3.50"},
        {TarvikMeasure::estimated(40, 20, "b"), "20\u201360"},
        {TarvikMeasure::estimated(2.5, 1.25, "b"), "1.25\u20133.75"},
    };
    for (const auto& [measure, shown] : cases)
        EXPECT_EQ(TarvikMeasureLabel::valueText(measure), shown) << measure.value;
}

TEST(WorldScreen, TimePaneNeedsTwoSnapshots)
{
    // The evolution card compares two snapshots, so a single one is treated just like none.
    for (const std::size_t count : {0, 1}) {
        std::vector<TarvikSnapshot> snapshots;
        if (count == 1)
            snapshots.push_back(snapshot("Only", 10, shopBrain(), true));
        TestHost host(View(screen(shopBrain(), Pane::time, snapshots)), {420, 800});
        EXPECT_TRUE(host.contains(text(l10n("world.time.empty")))) << count;
        EXPECT_FALSE(host.contains(text(l10n("world.time.evolution")))) << count;
    }
}

TEST(WorldScreen, TimeRowsRunEarliestFirstAndRestoreAllButTheLatest)
{
    TarvikBrain later = shopBrain();
    // Removes "db", the last of the four components, but leaves the edge from "orders" to it. The
    // comparison below therefore finds one dependency added and none removed, and three parts
    // remain.
    later.components.pop_back();
    later.edges.push_back({"checkout", "cart", TarvikEdgeKind::depends});
    later.decisions.push_back(TarvikDecision{.id = "d1", .title = "Drop the store", .why = "orders keep it"});
    // The two ids differ in their last digit alone, A before B, which settles the order of the two
    // snapshots taken at 100.
    const Uuid low = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
    const Uuid high = *Uuid::parse("00000000-0000-0000-0000-00000000000B");
    // Passed latest first; two taken at one moment go by the text of their ids.
    const std::vector<TarvikSnapshot> snapshots{snapshot("Latest", 300, later, true),
                                                snapshot("Second", 100, shopBrain(), false, high),
                                                snapshot("First", 100, shopBrain(), true, low)};
    std::vector<std::string> restored;
    TestHost host(View(screen(shopBrain(), Pane::time, snapshots,
                              [&restored](const TarvikSnapshot& chosen) { restored.push_back(chosen.label); })),
                  {420, 1100});
    // Vertical positions stand in for the row order, as the texts could be found in any
    // arrangement.
    const double first = host.find(text("First")).frame().y;
    const double second = host.find(text("Second")).frame().y;
    const double latest = host.find(text("Latest")).frame().y;
    EXPECT_LT(first, second);
    EXPECT_LT(second, latest);

    // Only the earliest is restorable and not the latest; the unrestorable one says so; the latest
    // restorable one shows nothing.
    const auto restores = host.findAll(text(l10n("world.time.restore")));
    ASSERT_EQ(restores.size(), 1u);
    // The button must sit on the row of "First": its top may be at most 20 points from that
    // title's top.
    EXPECT_NEAR(restores.front().frame().y, first, 20);
    EXPECT_EQ(host.findAll(text(l10n("world.time.norestore"))).size(), 1u);
    host.find(text(l10n("world.time.restore"))).tap();
    // The label proves which snapshot the callback received. The earliest row is still shown
    // afterwards, so restoring does not by itself remove anything from the timeline.
    EXPECT_EQ(restored, (std::vector<std::string>{"First"}));
    EXPECT_TRUE(host.contains(text("First")));

    // From the earliest to the latest: the store was removed, a dependency added and a decision taken.
    EXPECT_TRUE(host.contains(text("\u2212 " + l10n("world.parts"))));
    // The removed and added lists have the same heading apart from the sign. No component was
    // added, so the plus list must be missing and not shown empty.
    EXPECT_FALSE(host.contains(text("+ " + l10n("world.parts"))));
    EXPECT_TRUE(host.contains(text("db")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.time.deps", {1, 0}))));
    EXPECT_TRUE(host.contains(text("Drop the store \u2014 orders keep it")));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.time.parts", {3}))));
}

TEST(WorldScreen, TimeLineRunsUnderEveryMarkButTheLast)
{
    const std::vector<TarvikSnapshot> snapshots{snapshot("One", 100, shopBrain(), false),
                                                snapshot("Two", 200, shopBrain(), false)};
    TestHost host(View(screen(shopBrain(), Pane::time, snapshots)), {420, 800});
    // Two pixels per point, so that a thin line leaves ink to measure. The same factor is given to
    // inkWithin, because the area below is in points.
    host.setScale(2);
    const QImage image = host.render();
    // The mark sits at the row's leading edge, 20 points of margin and 12 of card padding in; below
    // it (the circle is 8 high) the first row has its line and the last has none.
    const auto below = [&](const std::string& label) {
        // Works back from the title to the mark: 12 points of gap, then 8 of mark. With the mark
        // at 20 + 12 = 32, the title starts at 52, and 52 - 12 - 8 is 32 again. Starting 14 points
        // below the title's top keeps the circle itself out of the measured area.
        const auto title = host.find(text(label)).frame();
        return inkWithin(image, {title.x - 12 - 8, title.y + 14, 8, 12}, 2);
    };
    EXPECT_GT(below("One"), 0);
    EXPECT_EQ(below("Two"), 0);
}

TEST(WorldScreen, EvolutionCardFollowsWhatChanged)
{
    TarvikSnapshot from = snapshot("From", 100, shopBrain(), false);
    TarvikSnapshot agentsOnly = snapshot("Agents", 200, shopBrain(), false);
    // Parts, edges and decisions stay equal to those of "From", so the agents are the one
    // difference this case can report.
    agentsOnly.agents = {"ada"};
    struct Case {
        std::string name;
        std::vector<TarvikSnapshot> snapshots;
        bool card;
        bool unchanged;
    };
    // The first case repeats one snapshot with one id, so there is nothing to compare and no card.
    // The second has an id and a time of its own but an equal brain, so the card appears and says
    // that nothing changed.
    const std::vector<Case> cases{
        {"the same snapshot twice", {from, from}, false, false},
        {"nothing changed", {from, snapshot("Same", 200, shopBrain(), false)}, true, true},
        {"only the agents changed", {from, agentsOnly}, true, false},
    };
    for (const auto& current : cases) {
        TestHost host(View(screen(shopBrain(), Pane::time, current.snapshots)), {420, 900});
        EXPECT_EQ(host.contains(text(l10n("world.time.evolution"))), current.card) << current.name;
        EXPECT_EQ(host.contains(text(l10n("world.time.nochange"))), current.unchanged) << current.name;
        // A change shows the dependency line even at 0 and 0, and no list of parts.
        EXPECT_EQ(host.contains(text(TarvikL10n::s("world.time.deps", {0, 0}))), current.card && !current.unchanged)
            << current.name;
        // Matching by containment catches the heading with either sign in front of it.
        EXPECT_FALSE(host.contains(textContaining(l10n("world.parts")))) << current.name;
    }
}

TEST(WorldScreen, WorkAlertAsksForTheIntentAndHandsItOnTrimmed)
{
    std::vector<std::pair<std::string, std::string>> advanced;
    TestHost host(
        View(TarvikWorldScreen(
            shopBrain(), Pane::universes, {}, {lean(), lean("u2", "Wide")}, std::nullopt, [](const TarvikSnapshot&) {},
            [&advanced](const std::string& id, const std::string& intent) { advanced.emplace_back(id, intent); })),
        {420, 1400});
    const std::string field = l10n("world.universes.work.placeholder");
    // Each universe has its own work button with the same text, so front is "Lean" and back is
    // "Wide".
    host.findAll(text(l10n("world.universes.work"))).front().tap();
    ASSERT_TRUE(host.contains(label(field)));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.universes.work.title", {"Lean"}))));
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.universes.work.detail", {"fewer parts"}))));
    // Typed without tapping the field first, so this also depends on the alert giving its field
    // the focus. The spaces at both ends are there to be trimmed.
    host.type("  split the cart ");
    writeRender(host, "world-work-alert");
    // Return confirms the alert, just as its confirm button does.
    host.press(views::Key::returnKey);
    EXPECT_FALSE(host.contains(label(field)));
    EXPECT_EQ(advanced, (std::vector<std::pair<std::string, std::string>>{{"u1", "split the cart"}}));

    // Escape cancels: nothing is handed on, and the next alert starts empty.
    host.findAll(text(l10n("world.universes.work"))).back().tap();
    host.type("half a thought");
    host.press(views::Key::escape);
    EXPECT_FALSE(host.contains(label(field)));
    host.findAll(text(l10n("world.universes.work"))).back().tap();
    // The text typed before Escape must not turn up here, even though the same universe is opened
    // again.
    EXPECT_EQ(host.find(label(field)).text(), "");
    // Confirming an empty field closes the matter without a call, so the count stays at the one
    // from the first alert.
    host.find(text(l10n("world.universes.work.confirm"))).tap();
    EXPECT_EQ(advanced.size(), 1u);
}

TEST(WorldScreen, WorkAlertHandsOnTheTrimmedIntentAndKeepsItOnlyWhenTheSystemDismisses)
{
    const TarvikUniverse universe = lean();
    std::vector<std::pair<std::string, std::string>> advanced;
    const auto onAdvance = [&advanced](const std::string& id, const std::string& intent) {
        advanced.emplace_back(id, intent);
    };
    StateStore store;
    // Taken once for the whole test: the bindings look at the store on each use, so the values
    // assigned below are seen without making a new state.
    const auto state = store.state();

    store.advancing = universe;
    store.intent = "  split the cart \n";
    // Confirming does two things: it hands on the id with the trimmed intent, then clears both the
    // chosen universe and the text.
    TarvikWorldScreen::confirmWork(state, store.advancing, onAdvance);
    EXPECT_EQ(advanced, (std::vector<std::pair<std::string, std::string>>{{"u1", "split the cart"}}));
    EXPECT_EQ(store.intent, "");
    EXPECT_EQ(store.advancing, std::nullopt);

    // White space alone trims to nothing and counts as no intent. The callback is not called, yet
    // the state is cleared as after a real confirmation.
    for (const char* blank : {"", " \t\n "}) {
        store.advancing = universe;
        store.intent = blank;
        TarvikWorldScreen::confirmWork(state, store.advancing, onAdvance);
        EXPECT_EQ(advanced.size(), 1u);
        EXPECT_EQ(store.intent, "");
        EXPECT_EQ(store.advancing, std::nullopt);
    }

    store.advancing = universe;
    store.intent = "half typed";
    // Unlike cancelling, a dismissal closes the alert but leaves the typed text, so it is still
    // there afterwards.
    TarvikWorldScreen::dismissWork(state);
    EXPECT_EQ(store.advancing, std::nullopt);
    EXPECT_EQ(store.intent, "half typed");

    // The intent is not set again: it still holds "half typed" from the dismissal, which gives
    // cancelWork something to clear.
    store.advancing = universe;
    TarvikWorldScreen::cancelWork(state);
    EXPECT_EQ(store.advancing, std::nullopt);
    EXPECT_EQ(store.intent, "");
    EXPECT_EQ(advanced.size(), 1u);
}

TEST(WorldScreen, RendersOfTheMapAndTimePanesInBothSchemes)
{
    TarvikBrain later = shopBrain();
    later.components.push_back(component("search", TarvikComponentKind::service));
    later.decisions.push_back(TarvikDecision{.id = "d1", .title = "Add search", .why = "the list grew long"});
    // The two snapshots differ by a service and a decision, so the time pane has an evolution card
    // to draw.
    const std::vector<TarvikSnapshot> snapshots{snapshot("Opened the folder", 780000000, shopBrain(), true),
                                                snapshot("Rebuilt after a change", 780003600, later, false)};
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The suffix keeps the two schemes from writing to the same name: "world-map" and
        // "world-map-dark".
        const std::string suffix = scheme == ColorScheme::dark ? "-dark" : "";
        const EnvironmentValues environment = EnvironmentValues().with<ColorSchemeKey>(scheme);
        TestHost map(View(screen(later, Pane::map, snapshots)), {420, 860}, environment);
        // The removal section belongs to an unfolded region, so one has to be opened before its
        // title can be expected in the picture.
        map.find(text("SERVICE")).tap();
        expectTextsDrawn(map, {"SERVICE", l10n("world.impact.title")});
        writeRender(map, "world-map" + suffix);
        TestHost time(View(screen(later, Pane::time, snapshots)), {420, 860}, environment);
        expectTextsDrawn(time, {"Opened the folder", l10n("world.time.evolution")});
        writeRender(time, "world-time" + suffix);
    }
}

} // namespace tarvik::testing
