/*
 * Checks how the elements of an app document are drawn, measured and read aloud. Most tests build
 * a document, let the fixture run it in a device frame, and then inspect the settled view tree
 * through the host: frames, environment values, accessibility or rendered pixels. Two tests call
 * the helpers for initials and numbers directly, and the one for screen readers opens a real
 * window, since it asks Qt's accessibility tree. Expected measures are written out as numbers, so
 * a change of the fixture document or of a drawing constant has to be matched here.
 */
#include "RuntimeFixtures.hpp"
#include "RuntimeHosting.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikUI/AppRuntime/ElementView.hpp"
#include "TarvikUI/AppRuntime/ResolvedTheme.hpp"
#include "TarvikViews/Internal/Graph/Graph.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"
#include "TarvikViews/WindowHost.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QImage>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// Kept in a namespace of their own, since test files are compiled together.
namespace elementViewTests {

using namespace tarvik::views;
using namespace tarvik::testing;
using namespace tarvik::testing::appRuntime;

// Runs a document in a TestHost. The shown app refers to `path` by reference, so the path lives in
// the fixture and outlasts the hosts that a test body holds. Every call of show() sets that same
// path, so a test should finish reading one host before it shows another screen.
class ElementViewTest : public ::testing::Test {
protected:
    TarvikHome home;
    Tracked<std::vector<std::string>> path{std::vector<std::string>{}};

    // The app on the screen `screen` of its document, shown and settled.
    std::unique_ptr<TestHost> show(const TarvikAppDocument& document, const std::string& screen,
                                   TarvikPreviewDevice device = TarvikPreviewDevice::phone,
                                   ColorScheme scheme = ColorScheme::light)
    {
        auto store = std::make_shared<TarvikAppStore>(document);
        // The document's first screen is the root and is shown by an empty path; another screen is
        // pushed on top of it as the single entry.
        path.set(screen == document.screens.front().id ? std::vector<std::string>{} : std::vector<std::string>{screen});
        auto host = std::make_unique<TestHost>(View(FramedApp{store, path, device}), screenSize(device),
                                               environment(scheme));
        // Without this the tests would look at an app that is still fading in, and sampled pixels
        // would be off.
        settle(*host);
        return host;
    }
};

namespace {

double fontSizeOf(Element element)
{
    // Reads the font that reached the node through the environment, so sizes set by an ancestor
    // count too.
    return element.node()->env.get<FontKey>().size;
}

// The frame of the nearest node of a kind around an element (a button around its label).
Rect enclosing(Element element, std::string_view kindName)
{
    // The walk starts at the element itself, so an element that is already of the kind gives its
    // own frame.
    for (auto* node = element.node(); node; node = node->parent)
        if (node->desc->kind() == kindName)
            return node->frame;
    // Records the failure but lets the test go on; the empty frame returned then fails the
    // caller's measure as well.
    ADD_FAILURE() << "nothing of kind " << kindName;
    return {};
}

} // namespace

TEST(ElementViewParts, InitialsTakeTheFirstCharacterOfTheFirstTwoSpaceSeparatedWords)
{
    // Words are split at spaces alone, so the tab leaves one word and one initial. Leading spaces
    // are skipped, and a name without words becomes a bullet. Letters are upper-cased beyond
    // ASCII, and a family emoji of several joined code points stays whole as one character.
    const std::pair<const char*, const char*> cases[] = {
        {"ada lovelace byron", "AL"},
        {"   bo  ", "B"},
        {"tab\tseparated", "T"},
        {"", "\u2022"},
        {"    ", "\u2022"},
        {"\u00e9mile zola", "\u00c9Z"},
        {"👩‍👩‍👧 family", "👩‍👩‍👧F"},
    };
    for (const auto& [name, initials] : cases)
        EXPECT_EQ(TarvikElementView::initials(name), initials) << name;
}

TEST(ElementViewParts, NumbersAModelWroteAreDrawnWithinBounds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Lengths are held between 0 and 2000. An infinite or undefined value takes the fallback, as
    // inf gives 44 and nan gives 20; with a fallback that is infinite too, the result is 0.
    const struct {
        double value;
        double fallback;
        double drawn;
    } lengths[] = {{12, 0, 12}, {-5, 0, 0}, {1e6, 0, 2000}, {inf, 44, 44}, {nan, 20, 20}, {-inf, inf, 0}};
    for (const auto& length : lengths)
        EXPECT_EQ(TarvikDrawnNumbers::length(length.value, length.fallback), length.drawn) << length.value;

    // Fractions are cut towards zero, so -3.7 becomes -3 and not -4. Values beyond 64 bits stop at
    // the nearest limit, because converting them directly is undefined in C++.
    const std::pair<double, std::int64_t> wholes[] = {{2.9, 2},
                                                      {-3.7, -3},
                                                      {nan, 0},
                                                      {inf, std::numeric_limits<std::int64_t>::max()},
                                                      {-inf, std::numeric_limits<std::int64_t>::min()},
                                                      {1e300, std::numeric_limits<std::int64_t>::max()}};
    for (const auto& [value, whole] : wholes)
        EXPECT_EQ(TarvikDrawnNumbers::whole(value), whole) << value;

    // Both counts start at 1, so a zero or negative number still draws something. The upper bounds
    // of 100 and 40 keep a huge number from making as many views.
    EXPECT_EQ(TarvikDrawnNumbers::steps(0), 1);
    EXPECT_EQ(TarvikDrawnNumbers::steps(1'000'000'000), 100);
    EXPECT_EQ(TarvikDrawnNumbers::lines(0), 1);
    EXPECT_EQ(TarvikDrawnNumbers::lines(-7), 1);
    EXPECT_EQ(TarvikDrawnNumbers::lines(1000), 40);
}

TEST_F(ElementViewTest, EveryKindIsDrawnOnEveryGroundInEveryTypeface)
{
    using Ground = TarvikTheme::Ground;
    using Typeface = TarvikTheme::Typeface;
    // Each ground and each typeface appears once, paired instead of crossed, which gives nine
    // phone renders over the three screens.
    const struct {
        Ground ground;
        Typeface typeface;
        ColorScheme scheme;
    } looks[] = {
        {Ground::wash, Typeface::rounded, ColorScheme::light},
        {Ground::flat, Typeface::standard, ColorScheme::light},
        {Ground::night, Typeface::serif, ColorScheme::dark},
    };
    for (const auto& look : looks) {
        const auto document = everyKind(look.ground, look.typeface);
        for (const char* screen : {"display", "controls", "choices"}) {
            const auto hostShown = show(document, screen, TarvikPreviewDevice::phone, look.scheme);
            TestHost& host = *hostShown;
            // Screen, ground and typeface are all part of the name, so that no render of the loop
            // overwrites another.
            const std::string name = std::string("app-") + screen + "-" + std::string(tarvik::rawName(look.ground)) +
                                     "-" + std::string(tarvik::rawName(look.typeface));
            writeRender(host, name);
            // `screen` is a C string, so it is compared through std::string; a bare == would
            // compare addresses.
            expectTextsDrawn(host, {screen == std::string("display")    ? "Every kind, drawn"
                                    : screen == std::string("controls") ? "Buttons"
                                                                        : "Bath"});
        }
    }
    const auto desktopShown = show(everyKind(), "display", TarvikPreviewDevice::desktop);
    TestHost& desktop = *desktopShown;
    writeRender(desktop, "app-display-desktop");
    expectTextsDrawn(desktop, {"Every kind, drawn", "title text"});
}

TEST_F(ElementViewTest, ButtonsAvatarsAndTextsHaveTheirMeasures)
{
    // The labels looked up below are the raw names of the button styles, which the fixture uses as
    // titles.
    const auto controlsShown = show(everyKind(), "controls");
    TestHost& controls = *controlsShown;
    const struct {
        const char* label;
        double height;
    } heights[] = {{"primary", 50}, {"secondary", 50}, {"plain", 30}, {"destructive", 50}, {"soft", 50}};
    for (const auto& [label, height] : heights)
        EXPECT_NEAR(enclosing(controls.find(text(label)), "Button").height, height, 0.01) << label;
    // The primary button stretches across the screen, less the screen's margins; the others hug.
    EXPECT_NEAR(enclosing(controls.find(text("primary")), "Button").width, 390 - 20 - 20, 0.5);
    EXPECT_LT(enclosing(controls.find(text("secondary")), "Button").width, 150);

    // Shown after the measures of the controls were read, since this moves the path that both
    // hosts share.
    const auto displayShown = show(everyKind(), "display");
    TestHost& display = *displayShown;
    const auto initials = display.find(text("AL"));
    // The fixture gives this avatar no size, so it is 44 across, and its initials are drawn at
    // 0.34 of that: 14.96.
    EXPECT_NEAR(fontSizeOf(initials), 14.96, 1e-9);
    const Rect avatar = enclosing(initials, "ZStack");
    EXPECT_NEAR(avatar.width, 44, 0.01);
    EXPECT_NEAR(avatar.height, 44, 0.01);
    // The eyebrow style is upper-cased; "number" is drawn at 34 points.
    EXPECT_TRUE(display.contains(text("EYEBROW TEXT")));
    EXPECT_EQ(fontSizeOf(display.find(text("number text"))), 34);
}

TEST_F(ElementViewTest, CardOutlinesAreFainterOnLightGroundsAndMetricOutlinesAlike)
{
    using Ground = TarvikTheme::Ground;
    // On the night ground the outline of a card rises to 0.14, while that of a metric keeps 0.06
    // on every ground.
    const struct {
        Ground ground;
        double card;
        double metric;
    } cases[] = {{Ground::wash, 0.06, 0.06}, {Ground::flat, 0.06, 0.06}, {Ground::night, 0.14, 0.06}};
    for (const auto& expected : cases) {
        TarvikAppDocument document;
        document.screens = {TarvikScreenDoc(
            "outlines", "Outlines",
            column(14, {E::Card{{literalText("Inside a card")}}, E::Metric{"Done", S::literal("3"), std::nullopt}}))};
        document.theme = TarvikTheme{.accent = "3A6FF7", .ground = expected.ground};
        const TarvikResolvedTheme theme(document.effectiveTheme());
        const auto hostShown = show(document, "outlines");
        TestHost& host = *hostShown;
        host.setScale(2);
        const QImage image = host.render();
        // The outline is stroked 1 wide over the edge of the surface: the pixel just inside the left
        // edge (half a point at scale 2) is the surface under the outline alone.
        const auto outlineOpacity = [&](const char* inside) {
            const Rect content = host.find(text(inside)).frame();
            // The text sits 16 points inside its surface, so this is the surface's left edge. It
            // must fall on a whole pixel at scale 2, or the sampled pixel would mix the outline
            // with what lies outside.
            const double edge = content.x - 16;
            EXPECT_EQ(edge * 2, std::round(edge * 2)) << "the edge falls between pixels";
            const QColor outlined = image.pixelColor(int(edge * 2), int(content.midY() * 2));
            // The bare surface is sampled 8 points further in, halfway between the edge and the
            // text and on the same line, so that neither the outline nor the letters touch it.
            const QColor surface = image.pixelColor(int((edge + 8) * 2), int(content.midY() * 2));
            // Over all three channels, so that rounding to whole levels weighs little.
            const double drawn = outlined.red() + outlined.green() + outlined.blue() -
                                 (surface.red() + surface.green() + surface.blue());
            // The change that opaque ink would make. An outline of opacity o shifts the surface by
            // full * inkSoft.a * o, so dividing the measured shift by the first two leaves o. With
            // a full shift of -400 and an alpha of 1, a drawn shift of -24 gives 0.06.
            const double full = (theme.inkSoft.r + theme.inkSoft.g + theme.inkSoft.b) * 255 -
                                (surface.red() + surface.green() + surface.blue());
            return drawn / (full * theme.inkSoft.a);
        };
        const std::string ground(tarvik::rawName(expected.ground));
        EXPECT_NEAR(outlineOpacity("Inside a card"), expected.card, 0.015) << ground;
        EXPECT_NEAR(outlineOpacity("Done"), expected.metric, 0.015) << ground;
    }
}

TEST_F(ElementViewTest, NotesGrowWithinTheirLineRange)
{
    // The minimum is the wanted number of lines held between 1 and 40, or 4 when none is given.
    // The maximum is 8 unless the minimum is larger: 3 gives 3 to 8, 12 gives 12 to 12, and 1000
    // gives 40 to 40.
    const struct {
        std::optional<std::int64_t> lines;
        int min;
        int max;
    } cases[] = {{std::nullopt, 4, 8}, {3, 3, 8}, {12, 12, 12}, {0, 1, 8}, {-4, 1, 8}, {1000, 40, 40}};
    for (const auto& [lines, min, max] : cases) {
        TarvikAppDocument document;
        document.screens = {TarvikScreenDoc("notes", "Notes", E::Notes{"Write here", "notes", lines})};
        const auto hostShown = show(document, "notes");
        TestHost& host = *hostShown;
        const auto limit = host.find(kind("TextField")).node()->env.get<LineLimitKey>();
        // The -1 merely labels the row without a number in a failure message; none of the rows
        // uses it as a value.
        EXPECT_EQ(limit.min, min) << lines.value_or(-1);
        EXPECT_EQ(limit.max, max) << lines.value_or(-1);
    }
}

TEST_F(ElementViewTest, StepsAndProgressShowAndReportWhatTheyReached)
{
    const auto hostShown = show(everyKind(), "choices");
    TestHost& host = *hostShown;
    EXPECT_TRUE(host.contains(label("Step 2 of 4")));

    // 30 of 120 fills a quarter and reports 25; 0.5 without a total fills half.
    std::vector<std::pair<double, std::string>> bars;
    // Progress bars are told from other geometry readers by their height of 8. They are collected
    // in the order of the document, so the bar with a total comes first.
    for (auto& reader : host.findAll(kind("GeometryReader"))) {
        const auto* node = reader.node();
        if (node->frame.height != 8)
            continue;
        // The second layer is the filled part, and its width over the reader's width is the share
        // reached. at() throws if the layer is missing, where [] would read past the end.
        const auto& layers = node->children.front()->children;
        bars.emplace_back(layers.at(1)->frame.width / node->frame.width, reader.accessibility().value.value_or(""));
    }
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_NEAR(bars[0].first, 0.25, 1e-9);
    EXPECT_EQ(bars[0].second, "25 percent");
    EXPECT_NEAR(bars[1].first, 0.5, 1e-9);
    EXPECT_EQ(bars[1].second, "50 percent");

    // The connector after step 1 is filled; the one after step 2 is faint; circles are 26 wide.
    host.setScale(2);
    const QImage image = host.render();
    // Gives the middle of the gap between two circles. Half of 26 is 13, so the line runs from 13
    // right of one number to 13 left of the next.
    const auto connectorAfter = [&host](const char* step, const char* next) {
        const Rect from = host.find(text(step)).frame();
        const Rect to = host.find(text(next)).frame();
        return Point{(from.midX() + 13 + to.midX() - 13) / 2, from.midY()};
    };
    const Point filled = connectorAfter("1", "2");
    const Point faint = connectorAfter("2", "3");
    // Red tells the two apart well: the accent 3A6FF7 has only 58 of 255 in it, and a faint line
    // on a light ground stays much higher.
    EXPECT_GT(pixelAt(image, faint.x, faint.y, 2).red(), pixelAt(image, filled.x, filled.y, 2).red() + 60);
}

TEST_F(ElementViewTest, AProgressBarIsReadByTheDesktopsScreenReadersAloneAndBesideAText)
{
    const auto bar = tarvik::json::decode<TarvikElement>(
        tarvik::json::parse(R"({"progressBar":{"value":{"literal":{"_0":"30"}},"total":{"literal":{"_0":"120"}}}})"));
    // The bar is tried as the root of the screen and inside a column, because its value has to be
    // heard in both places. The lists hold what is said, in order.
    const std::pair<TarvikElement, std::vector<std::string>> screens[] = {
        {bar, {"25 percent"}},
        {column(8, {literalText("Walks this week"), bar}), {"Walks this week", "25 percent"}},
    };
    for (const auto& [root, read] : screens) {
        TarvikAppDocument document;
        document.name = "Walks";
        document.screens = {TarvikScreenDoc("main", "Main", root)};
        const auto store = std::make_shared<TarvikAppStore>(document);
        WindowHost window(View(TarvikElementView{root, store, std::nullopt, Binding(path)}),
                          {.title = "Walks", .defaultSize = {390, 200}, .minimumSize = {390, 200}});
        // The window is not driven by an event loop here, so the views are built and then laid out
        // by hand before accessibility is asked about them.
        window.graph().update();
        window.graph().layout({390, 200});

        // What a screen reader says of each element: its name, else what it is told beside it.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(window.window());
        ASSERT_NE(shown, nullptr);
        std::vector<std::string> said;
        for (int i = 0; i < shown->childCount(); ++i) {
            QAccessibleInterface* element = shown->child(i);
            ASSERT_NE(element, nullptr);
            const QString name = element->text(QAccessible::Name);
            said.push_back((name.isEmpty() ? element->text(QAccessible::Description) : name).toStdString());
        }
        // Whole lists are compared, so an extra element, a repeated one or one with nothing to say
        // fails the test as well.
        EXPECT_EQ(said, read);
    }
}

// A long column within the budget costs what the screen shows: its children are made into views as
// they come near the screen, and given up as they leave it.
TEST_F(ElementViewTest, ALongColumnMakesOnlyTheChildrenNearTheScreen)
{
    constexpr std::size_t rows = 5000;
    std::vector<TarvikElement> children;
    for (std::size_t index = 0; index < rows; ++index)
        children.push_back(literalText("Row " + std::to_string(index)));
    TarvikAppDocument document;
    document.screens = {TarvikScreenDoc("long", "Long", column(0, std::move(children)))};
    const auto hostShown = show(document, "long");
    TestHost& host = *hostShown;
    // A phone screen shows about 40 rows; a screen's height above and below it is made ahead.
    constexpr std::size_t nearTheScreen = 150;
    // Counts the rows that exist as views at this moment, on the screen or near it, and not those
    // of the document.
    const auto made = [&] { return host.findAll(textContaining("Row ")).size(); };
    EXPECT_TRUE(host.contains(text("Row 0")));
    EXPECT_FALSE(host.contains(text("Row " + std::to_string(rows - 1))));
    EXPECT_LT(made(), nearTheScreen);

    // The last row ends the loop as soon as it has been made. At about 21 points a row the column
    // is some 105,000 high, or a little over 50 scrolls of 2000, so the limit of 400 matters only
    // when scrolling gets stuck.
    for (int page = 0; page < 400 && !host.contains(text("Row " + std::to_string(rows - 1))); ++page) {
        host.find(kind("ScrollView")).scroll(0, 2000);
        // A frame has to run after each scroll, since that is when rows near the new position can
        // be made and the ones left behind given up.
        host.frame();
    }
    EXPECT_TRUE(host.contains(text("Row " + std::to_string(rows - 1)))) << "the end is reached by scrolling";
    EXPECT_FALSE(host.contains(text("Row 0")));
    EXPECT_LT(made(), nearTheScreen);
}

} // namespace elementViewTests
