/*
 * Drives the system screen and the component sheet through a test host: it lays them out, finds
 * elements by id, text or label, taps them and looks at what is shown or reported afterwards. The
 * fixture owns the screen's inputs as a tracked value and counts the two callbacks, so a test can
 * replace the inputs while the host is up and can tell which control was hit. After a tap or a
 * change the host needs another frame() or advance() before its contents are read again. Sheet
 * tests build the sheet directly and need no fixture.
 */
#include "SystemFixture.hpp"

#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/SystemScreen/ComponentSheet.hpp"
#include "TarvikUI/SystemScreen/SystemPresentation.hpp"
#include "TarvikUI/SystemScreen/SystemScreen.hpp"
#include "TarvikViews/Observation.hpp"
#include "TarvikViews/PixelTesting.hpp"
#include "TarvikViews/TestHost.hpp"
#include "TarvikViews/Views.hpp"

#include <gtest/gtest.h>

namespace system_screen_tests {

using namespace tarvik::views;
using State = TarvikBrainState;

// The defaults give a derived component without a reference, for which state and provenance texts
// have to show the word for an unknown reference.
TarvikComponent part(std::string id, std::string name, TarvikComponentKind kind,
                     TarvikProvenanceKind provenance = TarvikProvenanceKind::derived,
                     std::optional<std::string> sourceRef = std::nullopt)
{
    TarvikComponent made;
    made.id = std::move(id);
    made.name = std::move(name);
    made.kind = kind;
    made.provenance.kind = provenance;
    made.provenance.sourceRef = std::move(sourceRef);
    return made;
}

// id is copied rather than moved because the title and the reason are built from it afterwards;
// the sheet test later looks for the text "D4  Title of D4".
TarvikDecision decision(std::string id, TarvikDecisionStatus status, std::vector<std::string> components)
{
    TarvikDecision made;
    made.id = id;
    made.title = "Title of " + id;
    made.status = status;
    made.why = "Because " + id;
    made.components = std::move(components);
    return made;
}

// A model and a UI component in mixed order; the brain's only edge is inferred and its decisions
// are all superseded or reverted, so two of the three counts are 0.
TarvikBrain twoKinds()
{
    TarvikBrain brain;
    brain.sourceRef = "working copy";
    // The model comes first on purpose: if sections simply followed the component list, the model
    // section would stand above the UI one and the order test would fail.
    brain.components = {part("store", "Store", TarvikComponentKind::model),
                        part("view", "CartView", TarvikComponentKind::ui),
                        part("gone", "OldPage", TarvikComponentKind::ui, TarvikProvenanceKind::derived)};
    TarvikEdge inferred{"view", "store", TarvikEdgeKind::reads, {"CartView.jsx:3"}, {}};
    // Being inferred keeps the edge out of the count in the header, yet the row of "view" still
    // names "store" in its summary.
    inferred.provenance.kind = TarvikProvenanceKind::inferred;
    brain.edges = {inferred};
    brain.decisions = {decision("D1", TarvikDecisionStatus::superseded, {"store"}),
                       decision("D2", TarvikDecisionStatus::reverted, {})};
    return brain;
}

// The screen as a host shows it: its inputs may be replaced while it is up.
struct ScreenHost {
    // Not owned: the pointer leads to the fixture's member, which has to outlive the host.
    Tracked<TarvikSystemScreen>* screen;
    // The screen is read anew for each body, which is how a value assigned to the tracked screen
    // reaches the next frame.
    View body(ViewContext&) const { return View(screen->get()); }
};

// The darkest pixel under a text: how strongly it is drawn.
int darkestWithin(TestHost& host, const std::string& shown)
{
    // At scale 2 one unit of a frame covers two pixels, so the frame's edges are doubled below: a
    // text from y 10 to 26 is searched in rows 20 to 51.
    host.setScale(2);
    const QImage image = host.render();
    const Rect frame = host.find(text(shown)).frame();
    // Gray runs from 0 for black to 255 for white, so 255 is the neutral start and also the result
    // for a frame without pixels.
    int darkest = 255;
    for (int y = int(frame.y * 2); y < int(frame.maxY() * 2); ++y)
        for (int x = int(frame.x * 2); x < int(frame.maxX() * 2); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Shows a screen built from a brain and its states and records what the screen reports. GoogleTest
// makes a new fixture for each test, so both counters start at 0, and a host held in a test's
// local variable is gone before the members it points to.
class SystemScreenTest : public ::testing::Test {
protected:
    // Without a revision the screen gets nullopt. The first frame is already laid out on return,
    // so callers can search the host at once.
    std::unique_ptr<TestHost> present(TarvikBrain brain, std::map<std::string, State> states,
                                      ColorScheme scheme = ColorScheme::light,
                                      std::optional<std::uint64_t> revision = std::nullopt)
    {
        // Has to be set before the host is built, since the host's view reads it through the
        // pointer. The callbacks capture the fixture and not the host, so they stay valid when a
        // test shows a second host.
        screen = TarvikSystemScreen{std::move(brain), std::move(states), [this] { ++backs; },
                                    [this] { ++stalenessTaps; }, revision};
        auto host = std::make_unique<TestHost>(View(ScreenHost{&screen}), Size{390, 844},
                                               EnvironmentValues().with<ColorSchemeKey>(scheme));
        host->frame();
        return host;
    }

    Tracked<TarvikSystemScreen> screen;
    int backs = 0;
    int stalenessTaps = 0;
};

TEST_F(SystemScreenTest, SectionsFollowTheKindOrderAndCountsLeaveOutInferredAndInactive)
{
    auto host = present(twoKinds(), {});
    // Both sections have to be there before their frames are compared further down, hence ASSERT
    // instead of EXPECT.
    ASSERT_TRUE(host->contains(id("system.kind.ui")));
    ASSERT_TRUE(host->contains(id("system.kind.model")));
    for (const char* absent :
         {"system.kind.service", "system.kind.data", "system.kind.infrastructure", "system.kind.external"})
        EXPECT_FALSE(host->contains(id(absent))) << absent;
    // A smaller y is higher up: the UI section stands above the model section although "store" is
    // the brain's first component.
    EXPECT_LT(host->find(id("system.kind.ui")).frame().y, host->find(id("system.kind.model")).frame().y);
    // Three components are counted in full; the inferred edge and the superseded and reverted
    // decisions leave 0 for the other two numbers.
    EXPECT_TRUE(host->contains(text(TarvikL10n::s("system.counts", {3LL, 0LL, 0LL}))));
    // The inferred edge without drawing still summarises the row.
    EXPECT_TRUE(host->contains(text(TarvikL10n::s("system.edge.verb.reads") + " Store")));
    host->find(label("Close")).tap();
    EXPECT_EQ(backs, 1);
}

TEST_F(SystemScreenTest, RowsNotVerifiedAreDimmedAndSayWhy)
{
    // "view" has no entry and counts as verified; "gone" is orphaned without a reference.
    auto host = present(twoKinds(), {{"gone", State::orphaned}, {"store", State::verified}});
    // The row names the component's own reference only. The brain has "working copy", but "gone"
    // has none of its own, so the text says unknown.
    const std::string orphaned = TarvikL10n::s("system.state.orphaned", {TarvikL10n::s("system.ref.unknown")});
    EXPECT_TRUE(host->contains(text(orphaned)));
    const int full = darkestWithin(*host, "CartView");
    const int dimmed = darkestWithin(*host, "OldPage");
    // Lower is darker. A full row has to reach below 80 on the light scheme, and the dimmed one
    // must stay more than 50 lighter: with 30 for the full row, 81 would be the least accepted.
    EXPECT_LT(full, 80);
    EXPECT_GT(dimmed, full + 50);
}

TEST_F(SystemScreenTest, TheStalenessLineReportsAndARowOpensItsSheet)
{
    auto host = present(twoKinds(), {{"gone", State::orphaned}});
    const std::string what = TarvikL10n::s("system.component.what");
    // Tapping the staleness line only reports to the owner; no sheet may open from it.
    host->find(id("system.staleness")).tap();
    host->frame();
    EXPECT_EQ(stalenessTaps, 1);
    EXPECT_FALSE(host->contains(text(what)));

    host->find(text("CartView")).tap();
    host->advance(1);
    // The row's tap must not reach the staleness line or the close button as well, so both
    // counters stay where they were.
    EXPECT_EQ(stalenessTaps, 1);
    EXPECT_EQ(backs, 0);
    ASSERT_TRUE(host->contains(text(what)));
    // A component without an entry reaches its sheet verified: a derived line without a state.
    EXPECT_TRUE(host->contains(
        text(TarvikL10n::s("system.provenance.line.derived", {0LL, TarvikL10n::s("system.ref.unknown")}))));
    // The sheet's close button clears it.
    const auto closes = host->findAll(label("Close"));
    // One close button belongs to the screen and one to the sheet above it. The sheet's is the
    // last found, and the count is asserted so that back() really means that one.
    ASSERT_EQ(closes.size(), 2U);
    host->findAll(label("Close")).back().tap();
    host->advance(1);
    EXPECT_FALSE(host->contains(text(what)));
    // Still 0, which shows that the sheet's button was tapped and not the screen's.
    EXPECT_EQ(backs, 0);
}

TEST_F(SystemScreenTest, AGivenRevisionKeepsSummariesUntilItChanges)
{
    TarvikBrain brain = twoKinds();
    auto host = present(brain, {}, ColorScheme::light, 1);
    const std::string before = TarvikL10n::s("system.edge.verb.reads") + " Store";
    ASSERT_TRUE(host->contains(text(before)));
    // The first component is "store", the target of the only edge, so its new name has to appear
    // in the summary of the "view" row. present() took its own copy, so this edit alone does not
    // reach the screen.
    brain.components[0].name = "Basket";
    // Copying the current screen keeps its callbacks and states; the new brain and revision 2 then
    // arrive together in one assignment.
    TarvikSystemScreen changed = screen.peek();
    changed.brain = brain;
    changed.revision = 2;
    screen = changed;
    host->frame();
    EXPECT_TRUE(host->contains(text(TarvikL10n::s("system.edge.verb.reads") + " Basket")));
    EXPECT_FALSE(host->contains(text(before)));
}

TEST_F(SystemScreenTest, RendersOverAJavaScriptProjectAndWhenEmpty)
{
    const TarvikBrain brain = system_fixture::shopBrain();
    ASSERT_GT(brain.components.size(), 30U);
    // Starts from the states the brain works out for an unknown file view; two entries are then
    // overwritten so that both stale looks appear in the render.
    std::map<std::string, State> states = brain.states(TarvikFileView::unknown());
    // Rows near the top, where the renders show them.
    const auto firstKind = brain.componentsByKind().front().components;
    // Rows 0 to 2 are used by index below.
    ASSERT_GT(firstKind.size(), 3U);
    states[firstKind[1].id] = State::unverified;
    states[firstKind[2].id] = State::orphaned;
    // The projection compares each component's name with "checkout". The iterator is checked
    // before it is dereferenced.
    const auto checkout = std::ranges::find(brain.components, "checkout", &TarvikComponent::name);
    ASSERT_NE(checkout, brain.components.end());
    const TarvikComponent opened = *checkout;
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Gives the light and dark renders different names, so the second pass does not write over
        // the first.
        const std::string suffix = scheme == ColorScheme::light ? "" : "-dark";
        auto host = present(brain, states, scheme, 1);
        tarvik::testing::expectTextsDrawn(*host, {firstKind[0].name, firstKind[1].name});
        tarvik::testing::writeRender(*host, "system-screen" + suffix);

        // The sheet gets a host of its own instead of being opened by a tap, so its state can be
        // given directly as unverified.
        TestHost sheet(View(TarvikComponentSheet{opened, brain, State::unverified, [] {}}), Size{390, 844},
                       EnvironmentValues().with<ColorSchemeKey>(scheme));
        sheet.frame();
        tarvik::testing::expectTextsDrawn(sheet, {TarvikL10n::s("system.component.files")});
        tarvik::testing::writeRender(sheet, "system-component-sheet" + suffix);

        TestHost empty(View(TarvikSystemEmptyScreen{[] {}}), Size{390, 844},
                       EnvironmentValues().with<ColorSchemeKey>(scheme));
        empty.frame();
        tarvik::testing::expectTextsDrawn(empty, {TarvikL10n::s("system.empty.title")});
        tarvik::testing::writeRender(empty, "system-empty" + suffix);
    }
    // The three marks large enough to see the ring's gap at the upper right.
    TestHost marks(View(HStack({.spacing = 24}, {View(TarvikProvenanceMark{TarvikProvenanceKind::stated, 48}),
                                                 View(TarvikProvenanceMark{TarvikProvenanceKind::derived, 48}),
                                                 View(TarvikProvenanceMark{TarvikProvenanceKind::inferred, 48})})
                            .padding(12)),
                   Size{220, 72});
    // Three marks of 48, two gaps of 24 and a padding of 12 on each side need 144 + 48 + 24 = 216
    // of the 220 in width, and 48 + 24 = 72 fills the height. The picture is only written for
    // looking at; nothing is compared.
    marks.frame();
    tarvik::testing::writeRender(marks, "system-marks");
}

// ---- component sheet ----

TEST(ComponentSheetTest, AnEmptyComponentShowsEverySection)
{
    TarvikBrain brain;
    brain.components = {part("lone", "Lone", TarvikComponentKind::service)};
    int closes = 0;
    TestHost host(View(TarvikComponentSheet{brain.components[0], brain, State::verified, [&closes] { ++closes; }}),
                  Size{390, 844});
    host.frame();
    for (const char* key :
         {"system.component.what", "system.component.why", "system.component.nodecisions", "system.component.depends",
          "system.component.usedby", "system.component.tests", "system.component.notests", "system.component.files"})
        EXPECT_TRUE(host.contains(text(TarvikL10n::s(key)))) << key;
    // "None" on both halves of the relations and under the files.
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("system.component.none"))).size(), 3U);
    host.find(label("Close")).tap();
    EXPECT_EQ(closes, 1);
}

// A decision belongs to the sheet if it names the component or the component names it, and only
// while it is active. D4 is found the first way and D3 the second; D1 and D2 are inactive and D5
// names another component. D4 comes first because the brain lists it first, although the component
// itself names D3.
TEST(ComponentSheetTest, ShowsActiveDecisionsInBrainOrderAndTestsAsOneLine)
{
    TarvikBrain brain;
    TarvikComponent shown = part("cart", "Cart", TarvikComponentKind::service);
    shown.decisions = {"D3"};
    shown.tests = {"adds an item", "empties"};
    brain.components = {shown};
    brain.decisions = {decision("D4", TarvikDecisionStatus::active, {"cart"}),
                       decision("D1", TarvikDecisionStatus::superseded, {"cart"}),
                       decision("D2", TarvikDecisionStatus::reverted, {"cart"}),
                       decision("D3", TarvikDecisionStatus::active, {}),
                       decision("D5", TarvikDecisionStatus::active, {"other"})};
    // One sheet value serves both checks: its decisions() is called directly, then a host draws
    // it.
    const TarvikComponentSheet sheet{shown, brain, State::verified, [] {}};
    std::vector<std::string> ids;
    for (const auto& each : sheet.decisions())
        ids.push_back(each.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"D4", "D3"}));
    TestHost host(View(sheet), Size{390, 844});
    host.frame();
    EXPECT_TRUE(host.contains(text("D4  Title of D4")));
    EXPECT_FALSE(host.contains(text("D1  Title of D1")));
    EXPECT_TRUE(host.contains(text("adds an item \u00B7 empties")));
}

TEST(ComponentSheetTest, TheProvenanceLineCountsInputsAndAddsTheStateOnlyWhenDerivedAndNotVerified)
{
    const std::string unknown = TarvikL10n::s("system.ref.unknown");
    TarvikComponent derived = part("c", "C", TarvikComponentKind::model, TarvikProvenanceKind::derived, "v1");
    // One path against three inputs: the expected 3 shows that the line counts the provenance's
    // inputs and not the component's paths.
    derived.paths = {"one.js"};
    derived.provenance.inputs = {"one.js", "two.js", "three.js"};
    TarvikComponent unreferenced = derived;
    unreferenced.provenance.sourceRef.reset();
    const TarvikComponent stated = part("s", "S", TarvikComponentKind::model, TarvikProvenanceKind::stated, "v1");
    const std::string line3 = TarvikL10n::s("system.provenance.line.derived", {3LL, "v1"});
    const struct {
        const char* what;
        TarvikComponent component;
        State state;
        std::string expected;
    } cases[] = {
        {"verified: no suffix", derived, State::verified, line3},
        {"orphaned", derived, State::orphaned, line3 + " \u00B7 " + TarvikL10n::s("system.state.orphaned", {"v1"})},
        {"no reference, unverified", unreferenced, State::unverified,
         TarvikL10n::s("system.provenance.line.derived", {3LL, unknown}) + " \u00B7 " +
             TarvikL10n::s("system.state.unverified", {unknown})},
        {"stated shows no state", stated, State::unverified, TarvikL10n::s("system.provenance.line.stated")},
    };
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces. An empty brain is enough, since the expected line rests on the component and the
    // state alone.
    for (const auto& c : cases)
        EXPECT_EQ((TarvikComponentSheet{c.component, {}, c.state, [] {}}.provenanceLine()), c.expected) << c.what;
}

} // namespace system_screen_tests
