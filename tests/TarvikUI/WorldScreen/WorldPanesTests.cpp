/*
 * Tests the simulate, universe and living panes of the world screen against small hand-made
 * brains. The test owns the tracked values; harness views hold pointers to them and hand them to a
 * pane, so a tap can be checked by reading the value back, and a value set from outside appears
 * after the host runs a frame. Harnesses and hosts must not outlive those values. Expected wording
 * comes from the same localisation lookup the interface uses. The helpers sit in a named namespace
 * that is reopened before each group of tests needing more of them.
 */
#include "TarvikKit/SystemModel/UniverseComparison.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/WorldScreen/LivingPane.hpp"
#include "TarvikUI/WorldScreen/SimulatePane.hpp"
#include "TarvikUI/WorldScreen/UniversePane.hpp"
#include "TarvikViews/Stacks.hpp"
#include "TarvikViews/TestHost.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tarvik::views;

namespace worldpanetests {

// The name is the id followed by " part", so a test can tell whether a pane shows the name ("api
// part") or the id ("api"). The id is copied and not moved because it is used twice.
TarvikComponent component(std::string id, std::vector<std::string> tests = {})
{
    return {.id = id, .name = id + " part", .tests = std::move(tests)};
}

// The first argument is the user and the second is what it relies on, so a failure travels from
// the second back to the first.
TarvikEdge edge(std::string from, std::string to, TarvikEdgeKind kind = TarvikEdgeKind::depends)
{
    return {.from = std::move(from), .to = std::move(to), .kind = kind};
}

// api is used by web and jobs; web is tested, the others are not; lone has no ties.
TarvikBrain sampleBrain()
{
    TarvikBrain brain;
    brain.components = {component("api"), component("web", {"WebTests"}), component("jobs"), component("lone")};
    brain.edges = {edge("web", "api", TarvikEdgeKind::calls), edge("jobs", "api")};
    return brain;
}

// The pane over state the test owns and can read back.
struct SimulateHarness {
    // Pointers let body read the current brain each time it runs, while the check is a plain copy
    // fixed when the harness is built. The failure point and user count are passed on as tracked
    // values so that the pane can write to them.
    Tracked<TarvikBrain>* brain;
    std::optional<TarvikPredictionCheck> check;
    Tracked<std::optional<std::string>>* failurePoint;
    Tracked<int>* users;

    View body() const
    {
        return ScrollView(View(TarvikWorldSimulatePane{brain->get(), check, *failurePoint, *users}).padding(20));
    }
};

// Owns what the harness points to, so it has to outlive the host made from it and must not move in
// the meantime. A check has to be set before host() is called, because it is copied there.
struct SimulateFixture {
    Tracked<TarvikBrain> brain{sampleBrain()};
    Tracked<std::optional<std::string>> failurePoint;
    Tracked<int> users{10000};
    std::optional<TarvikPredictionCheck> check;

    TestHost host() { return TestHost(View(SimulateHarness{&brain, check, &failurePoint, &users}), {420, 900}); }
};

// Going through the lookup keeps the tests independent of the wording: they check which message is
// shown, not how it reads.
std::string l10n(const char* key)
{
    return TarvikL10n::s(key);
}

} // namespace worldpanetests

using namespace worldpanetests;

TEST(WorldSimulatePane, ShortCountsDropWhatIsBelowTheirUnit)
{
    // Counts are cut and not rounded: 1999 stays at 1K, and 999999 gives 999K where rounding would
    // give 1000K or 1M. Below a thousand the result is 0K.
    const std::pair<int, const char*> cases[] = {{999, "0K"},      {1000, "1K"},    {1999, "1K"},
                                                 {999999, "999K"}, {1000000, "1M"}, {2500000, "2M"}};
    for (const auto& [users, shown] : cases)
        EXPECT_EQ(TarvikWorldSimulatePane::shortCount(users), shown) << users;
}

TEST(WorldSimulatePane, AChipPerComponentChoosesTheFailureAndTheCountFollowsTheChoice)
{
    SimulateFixture fixture;
    TestHost host = fixture.host();
    for (const auto& each : fixture.brain.peek().components)
        EXPECT_TRUE(host.contains(text(each.name)));
    // Until a part is chosen there is no count at all, which differs from the count of 0 at the
    // end of this test.
    EXPECT_FALSE(host.contains(text(l10n("world.sim.stops"))));

    // api fails: web and jobs stop with it; of the three only web is tested.
    host.find(text("api part")).tap();
    // The chip shows the name but stores the id.
    EXPECT_EQ(fixture.failurePoint.peek(), "api");
    // The failed part counts itself: api, web and jobs make 3.
    EXPECT_EQ(host.find(label(l10n("world.sim.stops"))).accessibility().value, "3");
    EXPECT_TRUE(host.contains(text(l10n("world.sim.quiet"))));
    EXPECT_TRUE(host.contains(text("api, jobs")));

    // Nothing depends on web and it is tested: the count is 1 and no untested list shows.
    host.find(text("web part")).tap();
    EXPECT_EQ(host.find(label(l10n("world.sim.stops"))).accessibility().value, "1");
    EXPECT_FALSE(host.contains(text(l10n("world.sim.quiet"))));

    // A brain without the chosen part keeps the choice and counts nothing.
    TarvikBrain without = sampleBrain();
    // Removes web, the second component in the sample; changing the sample's order would make this
    // erase another part. The edge from web to api stays, so an edge may name a part that is not
    // there.
    without.components.erase(without.components.begin() + 1);
    fixture.brain.set(without);
    // Setting the brain from outside does not go through the host, so a frame is run before
    // looking at the result.
    host.frame();
    EXPECT_EQ(fixture.failurePoint.peek(), "web");
    EXPECT_FALSE(host.contains(text("web part")));
    EXPECT_EQ(host.find(label(l10n("world.sim.stops"))).accessibility().value, "0");
}

TEST(WorldSimulatePane, TheUserButtonsSetTheLoadAndABrainWithoutEdgesSaysSo)
{
    SimulateFixture fixture;
    TestHost host = fixture.host();
    // api is the target of one calls and one depends edge: a weight of 1.6.
    EXPECT_EQ(host.find(label("api")).accessibility().value, "8000\u201324000");
    host.find(text("100K")).tap();
    EXPECT_EQ(fixture.users.peek(), 100000);
    // Ten times the users moves both ends by the same factor, which shows that the button's choice
    // reaches the load card.
    EXPECT_EQ(host.find(label("api")).accessibility().value, "80000\u2013240000");
    EXPECT_FALSE(host.contains(text(l10n("world.sim.noedges"))));

    // An empty brain has neither parts nor edges, so the load entry and the chip for api must go
    // as the message appears.
    fixture.brain.set(TarvikBrain{});
    host.frame();
    EXPECT_TRUE(host.contains(text(l10n("world.sim.noedges"))));
    EXPECT_FALSE(host.contains(label("api")));
    EXPECT_FALSE(host.contains(text("api part")));
}

TEST(WorldSimulatePane, TheLastCheckShowsOnlyWhenGivenWithItsListsAndNote)
{
    // The first list holds the predicted parts and the second the ones really touched. In the
    // second case 2 of 3 were foreseen, giving 0.67 with jobs missed; in the third 1 of 1 was,
    // giving 1, with lone predicted in vain.
    const struct {
        std::optional<TarvikPredictionCheck> check;
        const char* recall;
        bool missed;
        bool complete;
    } cases[] = {
        {std::nullopt, nullptr, false, false},
        {TarvikPredictionCheck{"Rename", {"api", "web"}, {"api", "web", "jobs"}}, "0.67", true, false},
        {TarvikPredictionCheck{"Rename", {"api", "lone"}, {"api"}}, "1", false, true},
    };
    for (const auto& entry : cases) {
        SimulateFixture fixture;
        fixture.check = entry.check;
        TestHost host = fixture.host();
        EXPECT_EQ(host.contains(text(l10n("world.sim.check"))), entry.check.has_value());
        // Without a check the recall entry does not exist and the expected text is a null pointer,
        // so the comparisons below must not be reached.
        if (!entry.check)
            continue;
        EXPECT_EQ(host.find(label(l10n("world.sim.recall"))).accessibility().value, entry.recall);
        EXPECT_EQ(host.contains(text(l10n("world.sim.missed"))), entry.missed);
        EXPECT_EQ(host.contains(text(l10n("world.sim.complete"))), entry.complete);
        EXPECT_EQ(host.contains(text(l10n("world.sim.overreach"))), entry.complete) << "lone was predicted only";
        // The check sits between the failure card and the load card.
        EXPECT_LT(host.find(text(l10n("world.sim.failure"))).frame().y,
                  host.find(text(l10n("world.sim.check"))).frame().y);
        EXPECT_LT(host.find(text(l10n("world.sim.check"))).frame().y,
                  host.find(text(l10n("world.sim.load"))).frame().y);
    }
}

namespace worldpanetests {

// Fills the universe by position, so the order of the values must follow the type's fields. The
// parts are numbered from the id, as in "ua0", and carry no tests, so a universe with more parts
// also has more untested ones.
TarvikUniverse universe(std::string id, std::string name, std::size_t parts)
{
    TarvikUniverse made{id, name, "", {}, std::nullopt, {}, {}};
    for (std::size_t index = 0; index < parts; ++index)
        made.brain.components.push_back(component(id + std::to_string(index)));
    return made;
}

// Holds its own copy of the universes, and a pointer to the choice that the pane's work buttons
// write.
struct UniverseHarness {
    std::vector<TarvikUniverse> universes;
    Tracked<std::optional<TarvikUniverse>>* advancing;

    View body() const { return ScrollView(View(TarvikWorldUniversePane{universes, *advancing}).padding(20)); }
};

// The leader marks inside the card of `id`.
std::size_t marksIn(TestHost& host, const std::string& id)
{
    // The full qualification is needed because the parameter named id hides the query function of
    // the same name.
    const Rect card = host.find(tarvik::views::id(id)).frame();
    const auto marks = host.findAll(kind("Symbol"));
    // Cards lie one under another, so height alone decides which card a mark belongs to. The lower
    // bound is included and the upper one is not, so a mark on a shared edge is counted once.
    // Every Symbol in the range counts, so another symbol added to a card would change the result.
    return static_cast<std::size_t>(std::count_if(marks.begin(), marks.end(), [&](const Element& mark) {
        return mark.frame().y >= card.y && mark.frame().y < card.y + card.height;
    }));
}

} // namespace worldpanetests

TEST(WorldUniversePane, FewerThanTwoUniversesShowOnlyThePlaceholder)
{
    // Covers none and one: with a single universe there is nothing to compare, so even its name
    // and its work button stay away.
    for (const auto& universes : {std::vector<TarvikUniverse>{}, {universe("a", "Alone", 1)}}) {
        Tracked<std::optional<TarvikUniverse>> advancing;
        TestHost host(View(UniverseHarness{universes, &advancing}), {420, 600});
        EXPECT_TRUE(host.contains(text(l10n("world.universes.empty"))));
        EXPECT_FALSE(host.contains(text("Alone")));
        EXPECT_FALSE(host.contains(text(l10n("world.universes.work"))));
    }
}

TEST(WorldUniversePane, ThreeUniversesShowTheirCardsInOrderAndCompareTheFirstTwo)
{
    // A has the fewest parts and the fewest untested: it leads those two axes; the rest tie.
    auto a = universe("ua", "Small", 1), b = universe("ub", "Middle", 2), c = universe("uc", "Large", 3);
    a.hypothesis = "Less is more";
    a.agents = {"Ambrel", "Tester"};
    a.history = {TarvikSnapshot{}, TarvikSnapshot{}};
    Tracked<std::optional<TarvikUniverse>> advancing;
    TestHost host(View(UniverseHarness{{a, b, c}, &advancing}), {420, 3000});

    EXPECT_LT(host.find(id("ua")).frame().y, host.find(id("ub")).frame().y);
    EXPECT_LT(host.find(id("ub")).frame().y, host.find(id("uc")).frame().y);
    EXPECT_TRUE(host.contains(text(TarvikL10n::s("world.universes.why", {"Small"}))));
    // Only the first two are scored, since the pane leaves the third out of the comparison. Using
    // the same functions as a reference ties the test to the lines they give and not to their
    // wording.
    const auto scores = TarvikUniverseComparison::compare({a, b});
    for (const std::string& line : TarvikUniverseComparison::explain(scores[0], scores[1]))
        EXPECT_TRUE(host.contains(text(line))) << line;
    // One mark for each axis that A leads; the tied axes give no mark to either side.
    EXPECT_EQ(marksIn(host, "ua"), 2u);
    EXPECT_EQ(marksIn(host, "ub") + marksIn(host, "uc"), 0u);

    // Only A has a hypothesis, agents and steps; every card has its work button.
    EXPECT_TRUE(host.contains(text("Less is more")));
    EXPECT_TRUE(host.contains(text("Ambrel, Tester")));
    EXPECT_EQ(host.findAll(text(l10n("world.universes.agents"))).size(), 1u);
    // The two snapshots give a step count of 2, and the universes with an empty history show no
    // such line, so there is one match.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("world.universes.steps", {2}))).size(), 1u);
    const auto buttons = host.findAll(text(l10n("world.universes.work")));
    ASSERT_EQ(buttons.size(), 3u);

    // The second button belongs to the second card, so the choice must be ub. The list is const,
    // and copying the element gives one that can be tapped.
    Element(buttons[1]).tap();
    // Stops the test here if nothing was chosen, because the next line reads the value inside.
    ASSERT_TRUE(advancing.peek());
    EXPECT_EQ(advancing.peek()->id, "ub");
}

TEST(WorldUniversePane, AUniverseSharingTheLeadersNameCarriesItsMarksToo)
{
    Tracked<std::optional<TarvikUniverse>> advancing;
    // The first twin has fewer parts and fewer untested ones, so it leads two axes. Marks go by
    // the leader's name and not its id, so the second twin shows the same two.
    TestHost host(View(UniverseHarness{{universe("u1", "Twin", 1), universe("u2", "Twin", 2)}, &advancing}),
                  {420, 3000});
    EXPECT_EQ(marksIn(host, "u1"), 2u);
    EXPECT_EQ(marksIn(host, "u2"), 2u);
}

namespace worldpanetests {

// The selection is passed on as a tracked value, so the pane can change it and the test can also
// set it from outside.
struct LivingHarness {
    Tracked<TarvikBrain>* brain;
    Tracked<std::optional<std::string>>* selectedPart;

    View body() const { return ScrollView(View(TarvikWorldLivingPane{brain->get(), *selectedPart}).padding(20)); }
};

} // namespace worldpanetests

TEST(WorldLivingPane, HeadersUnfoldOnePartAtATimeAndFoldItAgain)
{
    Tracked<TarvikBrain> brain{sampleBrain()};
    Tracked<std::optional<std::string>> selected;
    TestHost host(View(LivingHarness{&brain, &selected}), {420, 1400});
    // An unfolded part shows this heading once, so counting its matches counts the unfolded parts.
    const std::string product = l10n("world.facet.product");
    EXPECT_TRUE(host.contains(text(l10n("world.living.blurb"))));
    EXPECT_FALSE(host.contains(text(product)));

    // A press between the name and the coverage text takes the whole row.
    const Rect name = host.find(text("api part")).frame();
    // The tap lands 40 points past the end of the name, where no text is drawn.
    host.tap({name.x + name.width + 40, name.midY()});
    EXPECT_EQ(selected.peek(), "api");
    EXPECT_EQ(host.findAll(text(product)).size(), 1u);

    host.find(text("web part")).tap();
    // There is a single selected id, so choosing web folds api without a further tap; the heading
    // is still found once.
    EXPECT_EQ(selected.peek(), "web");
    EXPECT_EQ(host.findAll(text(product)).size(), 1u);
    host.find(text("web part")).tap();
    EXPECT_EQ(selected.peek(), std::nullopt);
    EXPECT_FALSE(host.contains(text(product)));

    // A new brain is shown at once; its parts start folded when the held id names none of them.
    selected.set("api");
    // The selection names api, which the new brain lacks. Nothing is unfolded then, and the
    // missing id must not bring back the old part.
    TarvikBrain other;
    other.components = {component("fresh")};
    brain.set(other);
    host.frame();
    EXPECT_TRUE(host.contains(text("fresh part")));
    EXPECT_FALSE(host.contains(text("api part")));
    EXPECT_FALSE(host.contains(text(product)));

    brain.set(TarvikBrain{});
    host.frame();
    // With no components the empty message takes the place of the introduction instead of standing
    // beside it.
    EXPECT_TRUE(host.contains(text(l10n("world.empty"))));
    EXPECT_FALSE(host.contains(text(l10n("world.living.blurb"))));
}

TEST(WorldLivingPane, AnUnfoldedPartShowsItsFacetsInWalkOrder)
{
    Tracked<TarvikBrain> brain{sampleBrain()};
    // Starting with web selected unfolds it in the first frame, so no tap is needed.
    Tracked<std::optional<std::string>> selected{std::string("web")};
    TestHost host(View(LivingHarness{&brain, &selected}), {420, 1600});
    // Holds the height of the previous heading. Each must lie strictly lower than the one before,
    // so two facets on the same line would fail as well.
    double above = 0;
    for (const TarvikFacet facet : tarvikFacetWalk) {
        const double y = host.find(text(TarvikL10n::s("world.facet." + std::string(tarvik::rawName(facet))))).frame().y;
        EXPECT_GT(y, above) << tarvik::rawName(facet);
        above = y;
    }
    // web names its test: the tests facet lists it rather than an absence.
    EXPECT_TRUE(host.contains(text("WebTests")));
}

TEST(WorldLivingPane, AFacetRowShowsEntriesBeforeAbsenceAndTheTitleAlone)
{
    // Has both entries and an absence text, to show that the entries win and the absence is left
    // out.
    TarvikFacetView withBoth(TarvikFacet::code, {"src/a.ts", "src/b.ts"});
    withBoth.absence = "No code recorded.";
    TarvikFacetView neither(TarvikFacet::runtime, {});
    // Cleared explicitly so that this view has neither entries nor an absence, which leaves the
    // title as the whole row.
    neither.absence = std::nullopt;
    const struct {
        TarvikFacetView view;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    } cases[] = {
        {withBoth, {"src/a.ts", "src/b.ts"}, {"No code recorded."}},
        {TarvikFacetView(TarvikFacet::design, {}, "No design recorded."), {"No design recorded."}, {}},
        {neither, {}, {"Nothing recorded yet."}},
    };
    for (const auto& entry : cases) {
        // The row function needs a colour scheme, which comes from a view context, so this small
        // view exists to obtain one while the host builds it.
        struct Row {
            TarvikFacetView view;
            View body(ViewContext& context) const
            {
                return TarvikWorldLivingPane::facetRow(context.env<ColorSchemeKey>(), view);
            }
        };
        TestHost host(View(Row{entry.view}), {400, 200});
        // The title is expected in all three cases, whatever else the row shows or leaves out.
        EXPECT_TRUE(
            host.contains(text(TarvikL10n::s("world.facet." + std::string(tarvik::rawName(entry.view.facet))))));
        for (const auto& shown : entry.shown)
            EXPECT_TRUE(host.contains(text(shown))) << shown;
        for (const auto& hidden : entry.hidden)
            EXPECT_FALSE(host.contains(text(hidden))) << hidden;
    }
}
