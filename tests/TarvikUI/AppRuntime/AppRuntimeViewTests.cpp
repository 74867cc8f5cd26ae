/*
 * Shows whole apps in a TestHost and checks the drawn screen against the app's store and its
 * navigation path. A test builds a document, wraps it in a TarvikAppStore that it keeps hold of,
 * and puts a FramedApp on a host sized like a phone. It then taps, or changes the store directly,
 * and lets the host advance or settle before it looks. The path belongs to the fixture and is
 * shared with the app, so what a tap navigated to can be read there. Some tests compare rendered
 * pixels, and for those the scale has to be set before measuring.
 */
#include "RuntimeFixtures.hpp"
#include "RuntimeHosting.hpp"
#include "TarvikServices/AppDocument/AppExample.hpp"
#include "TarvikViews/Internal/Graph/Node.hpp"

#include "TarvikViews/PixelTesting.hpp"

#include <QImage>
#include <gtest/gtest.h>

// Kept in a namespace of their own, since test files are compiled together.
namespace appRuntimeViewTests {

using namespace tarvik::views;
using namespace tarvik::testing;
using namespace tarvik::testing::appRuntime;

// Members of the fixture outlive the locals of a test body, so stores and hosts made in a test are
// gone before the home and the path are.
class AppRuntimeTest : public ::testing::Test {
protected:
    TarvikHome home;
    // Starts empty for each test, as GoogleTest builds a new fixture each time. Two calls of show
    // in one test hand the same path to both apps.
    Tracked<std::vector<std::string>> path{std::vector<std::string>{}};

    // The store is moved into the app, so a caller that wants to look at it later passes a copy of
    // its own pointer. The host is settled before it is returned, which gives tests a resting
    // first frame to compare with.
    std::unique_ptr<TestHost> show(std::shared_ptr<TarvikAppStore> store, bool reduceMotion = false)
    {
        auto host = std::make_unique<TestHost>(View(FramedApp{std::move(store), path}),
                                               screenSize(TarvikPreviewDevice::phone),
                                               environment(ColorScheme::light, reduceMotion));
        settle(*host);
        return host;
    }
};

namespace {

// Gives one entry per row in row order, with empty text for a row that lacks the field, so the
// size also counts the rows. The collection has to exist, as it is looked up with at.
std::vector<std::string> fieldOf(const TarvikAppStore& store, const std::string& collection, const std::string& field)
{
    std::vector<std::string> values;
    for (const auto& row : store.collections.peek().at(collection))
        values.push_back(row.fields.contains(field) ? row.fields.at(field).asText() : "");
    return values;
}

// How strongly a text is drawn: its pixels' summed difference in lightness from the ground at its corner.
int inkOf(TestHost& host, const std::string& shown)
{
    // The frames below are in points, so each coordinate is doubled to match this scale: a text at
    // x 20 starts at pixel 40.
    host.setScale(2);
    const QImage image = host.render();
    const Rect frame = host.find(text(shown)).frame();
    // The frame's top left pixel stands for the background, so it must lie clear of the letters.
    const int ground = image.pixelColor(int(frame.x * 2), int(frame.y * 2)).lightness();
    int ink = 0;
    for (int y = int(frame.y * 2); y < int(frame.maxY() * 2); ++y)
        for (int x = int(frame.x * 2); x < int(frame.maxX() * 2); ++x)
            ink += std::abs(image.pixelColor(x, y).lightness() - ground);
    return ink;
}

// Scrolls the shown screen until the text is on the phone's screen, then taps it.
void tapInView(TestHost& host, const std::string& shown)
{
    // Only the text's lower edge is checked, against 800. If each turn moves the content by its
    // full 300, an edge at 1300 goes to 1000, then 700, and stops after two turns. The limit of 20
    // ends the loop when the text cannot be brought that far.
    for (int turn = 0; turn < 20 && host.find(text(shown)).frame().maxY() > 800; ++turn)
        host.scroll({195, 400}, 0, 300);
    host.find(text(shown)).tap();
}

// The first two screens carry a symbol and are expected as tabs, while the third is reached only
// through the button on the first. No screen is called "nowhere", so the last button leads to a
// name the document cannot resolve.
TarvikAppDocument screensWithTabs()
{
    TarvikAppDocument document;
    document.name = "Tabs";
    document.screens = {
        TarvikScreenDoc("first", "First", E::Button{"Open detail", A::navigate("detail"), E::ButtonStyle::primary},
                        "house.fill"),
        TarvikScreenDoc("second", "Second", literalText("Second root"), "no.symbol.of.this.name"),
        TarvikScreenDoc("detail", "Detail",
                        column(8, {literalText("The detail"),
                                   E::Button{"Go nowhere", A::navigate("nowhere"), E::ButtonStyle::plain}})),
    };
    return document;
}

} // namespace

// Walks the booking from the home screen to its confirmation by taps and typing alone, while
// reading the same store the app draws from.
TEST_F(AppRuntimeTest, ABookingAtTheSalonAddsAVisitThatTheHomeScreenAndTheSavedDataKeep)
{
    auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon());
    const auto hostShown = show(store);
    TestHost& host = *hostShown;
    EXPECT_TRUE(host.contains(text("Time for a fresh look?")));
    EXPECT_EQ(fieldOf(*store, "appointments", "pet").size(), 3u);

    host.find(text("Book a visit")).tap();
    host.advance(1);
    // The screen's name goes on the path, which is how the test tells that the tap navigated.
    EXPECT_EQ(path.peek(), std::vector<std::string>{"booking"});
    tapInView(host, "Spa Deluxe");
    tapInView(host, "Senior groomer · 4.8");
    host.find(kind("TextField")).type("Keep the ears long");
    // Typing reaches the app's state directly, without a button to submit it.
    EXPECT_EQ(store->state.peek().at("requests").asText(), "Keep the ears long");
    tapInView(host, "Review booking");
    host.advance(1);
    EXPECT_TRUE(host.contains(text("Everything look good?")));
    EXPECT_TRUE(host.contains(text("Spa Deluxe")));
    tapInView(host, "Confirm booking");
    host.advance(1);

    // Back home, with the new visit listed and counted.
    EXPECT_EQ(path.peek(), (std::vector<std::string>{"booking", "confirm", "home"}));
    // Confirming pushed "home" as a third entry instead of emptying the path, so this is a home
    // screen on top of the stack.
    EXPECT_TRUE(host.contains(text("Sat 11 Jul · 3:30 PM")));
    EXPECT_EQ(fieldOf(*store, "appointments", "service").back(), "Spa Deluxe");
    // Confirming also empties the typed request, so that the next booking starts blank. The key
    // itself stays in the state.
    EXPECT_EQ(store->state.peek().at("requests").asText(), "");
    writeRender(host, "app-salon-booked");

    // A second store from the same document loads what the first one saved. The seed has three
    // appointments, so a fourth can only come from the saved data.
    const TarvikAppStore reopened(TarvikAppExample::groomingSalon());
    EXPECT_EQ(fieldOf(reopened, "appointments", "service"),
              (std::vector<std::string>{"The Full Pamper", "Bath & Brush", "Puppy's First Cut", "Spa Deluxe"}));
    EXPECT_EQ(fieldOf(reopened, "appointments", "groomer").back(), fieldOf(*store, "appointments", "groomer").back());
}

// The path is one list for all tabs, so switching tabs changes the root but not what has been
// pushed over it.
TEST_F(AppRuntimeTest, TabsShareOnePathAndAScreenThatIsNotThereShowsAPlaceholder)
{
    auto store = std::make_shared<TarvikAppStore>(screensWithTabs());
    const auto hostShown = show(store);
    TestHost& host = *hostShown;
    EXPECT_TRUE(host.contains(text("First")));
    EXPECT_TRUE(host.contains(text("Second")));

    host.find(text("Open detail")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text("The detail")));
    // The other tab shows the same pushed screen over its own root.
    host.find(text("Second")).tap();
    host.advance(1);
    EXPECT_TRUE(host.contains(text("The detail")));
    EXPECT_FALSE(host.contains(text("Second root")));

    host.find(text("Go nowhere")).tap();
    host.advance(1);
    // The unknown name is kept on the path as it was given, and the placeholder is drawn in its
    // place.
    EXPECT_EQ(path.peek(), (std::vector<std::string>{"detail", "nowhere"}));
    EXPECT_TRUE(host.contains(text("This screen is missing")));
    writeRender(host, "app-missing-screen");
}

// Measures the title's ink at rest, shortly after a new appearance, and once settled. Each round
// has its own store and host, so the second does not start from the first one's generation.
TEST_F(AppRuntimeTest, AFreshAppearanceFadesTheAppOutAndBackUnlessMotionIsReduced)
{
    for (const bool reduceMotion : {false, true}) {
        auto store = std::make_shared<TarvikAppStore>(TarvikAppExample::groomingSalon());
        const auto shown = show(store, reduceMotion);
        TestHost& host = *shown;
        const std::string title = "Time for a fresh look?";
        const int atRest = inkOf(host, title);
        // Without this floor a title that is not drawn at all would give 0 on both sides of the
        // equality checks below and pass them.
        EXPECT_GT(atRest, 10000) << reduceMotion;

        // Raising the generation by hand triggers the reveal without replacing the document, so
        // the title and its resting ink stay comparable.
        store->appearanceGeneration.set(1);
        host.frame();
        // Early in the fade at least a quarter of the ink must be gone: with 12000 at rest, the
        // limit is 9000.
        host.advance(0.035);
        // While the reveal waits, the app fades towards hidden; with reduced motion it is shown at once.
        if (reduceMotion)
            EXPECT_EQ(inkOf(host, title), atRest);
        else
            EXPECT_LT(inkOf(host, title), atRest * 3 / 4);
        settle(host);
        EXPECT_EQ(inkOf(host, title), atRest) << reduceMotion;
    }
}

namespace {

// A card per pet, each with a toggle of its own.
TarvikAppDocument petsWithToggles()
{
    TarvikAppDocument document;
    document.name = "Pets";
    std::vector<TarvikRecordRow> pets;
    // Only "Pet 0" starts out done, so both states of the toggle are on screen from the start.
    for (int index = 0; index < 6; ++index)
        pets.push_back(
            {{"name", TarvikValue::text("Pet " + std::to_string(index))}, {"done", TarvikValue::flag(index == 0)}});
    document.collections = {{"pets", {{"name", "text"}, {"done", "flag"}}, std::move(pets), false}};
    // One card serves as the pattern for the whole list, and its name is read from whichever row
    // it is drawn for.
    const TarvikElement card = E::Card{{E::Text{S::field("name"), E::Style::heading}, E::Toggle{"", "done", "pets"}}};
    document.screens = {TarvikScreenDoc("pets", "Pets", E::List{"pets", card, "No pets"})};
    return document;
}

} // namespace

// Cards kept from frame to frame: a toggled row's card, and only it, shows its new state, as an
// app shown for the first time with the same rows shows it; toggling back shows the first picture.
TEST_F(AppRuntimeTest, TogglingARowRedrawsThatRowsCardAsAFreshAppShowsIt)
{
    auto store = std::make_shared<TarvikAppStore>(petsWithToggles());
    const auto shown = show(store);
    TestHost& host = *shown;
    host.setScale(2);
    // A deep copy keeps this picture unchanged whatever the host does with its image on later
    // renders.
    const QImage first = host.render().copy();
    const Rect toggled = host.find(text("Pet 2")).frame();
    const TarvikAction toggle = TarvikAction::ToggleField{"pets", "done"};
    // The row is fetched anew at each call, and the change goes through the store instead of a
    // tap, so no press effect can enter the pictures.
    const auto toggleRow = [&] {
        store->perform(toggle, store->collections.peek().at("pets")[2], [](const std::optional<std::string>&) {});
        settle(host);
    };

    toggleRow();
    const QImage changed = host.render().copy();
    TarvikAppDocument same = petsWithToggles();
    same.collections.front().records->at(2)["done"] = TarvikValue::flag(true);
    // Both documents are named "Pets", so in the first home the new store would load the rows just
    // saved. A home of its own makes it start from the altered seed.
    TarvikHome otherHome;
    const auto fresh = show(std::make_shared<TarvikAppStore>(same));
    fresh->setScale(2);
    EXPECT_EQ(changed, fresh->render());
    // What changed lies on the toggled row's card, below its name.
    int changedAbove = 0, changedOnCard = 0;
    // The dividing line lies 40 pixels, or 20 points, above the toggled name: for a name at y 150
    // it is pixel row 260. All differences from there down count as on the card, and the
    // comparison with the fresh app is what covers the cards further down.
    for (int y = 0; y < changed.height(); ++y)
        for (int x = 0; x < changed.width(); ++x) {
            if (changed.pixel(x, y) == first.pixel(x, y))
                continue;
            (y < int(toggled.y * 2) - 40 ? changedAbove : changedOnCard)++;
        }

    EXPECT_EQ(changedAbove, 0);
    EXPECT_GT(changedOnCard, 100);

    toggleRow();
    EXPECT_EQ(host.render(), first);
}

// A list's cards are made from the rows as they are when the list is shown again: rows that come
// and go before others leave each card on its own row, and a card whose row did not change still
// follows the app's state it reads.
TEST_F(AppRuntimeTest, ListCardsFollowRowsThatComeAndGoAndTheStateTheyRead)
{
    // Keeps the six rows but swaps the screen for one whose cards read a row field and a state
    // value, so either can change without the other.
    TarvikAppDocument document = petsWithToggles();
    document.initialState = {{"owner", TarvikValue::text("Ada")}};
    document.screens = {TarvikScreenDoc(
        "pets", "Pets",
        E::List{"pets",
                E::Card{{E::Text{S::field("name"), E::Style::heading}, E::Text{S::state("owner"), E::Style::caption}}},
                "No pets"})};
    auto store = std::make_shared<TarvikAppStore>(document);
    const auto shown = show(store);
    TestHost& host = *shown;
    // Sorting by vertical position gives the order a person sees, independent of the order in
    // which findAll returns its matches.
    const auto namesInOrder = [&] {
        std::vector<std::pair<double, std::string>> found;
        for (const auto& element : host.findAll(textContaining("Pet ")))
            found.emplace_back(element.frame().y, *element.text());
        std::ranges::sort(found);
        std::vector<std::string> names;
        for (const auto& [y, name] : found)
            names.push_back(name);
        return names;
    };

    // Index 2 is "Pet 2", which leaves 0, 1, 3, 4, 5. The insertion at position 1 then gives 0,
    // new, 1, 3, 4, 5, so cards both before and after the changes are tested.
    store->perform(TarvikAction::DeleteCurrent{"pets"}, store->collections.peek().at("pets")[2],
                   [](const std::optional<std::string>&) {});
    store->collections.mutate([](TarvikAppStore::Collections& rows) {
        rows["pets"].insert(rows["pets"].begin() + 1,
                            {tarvik::Uuid::random(), {{"name", TarvikValue::text("Pet new")}}});
    });
    settle(host);
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Pet 0", "Pet new", "Pet 1", "Pet 3", "Pet 4", "Pet 5"}));

    // No row changes here, so a card redrawn only for changes to its row would still show "Ada".
    // Six rows remain after one deletion and one insertion, hence six matches.
    store->setState("owner", "Grace");
    settle(host);
    EXPECT_EQ(host.findAll(text("Ada")).size(), 0u);
    EXPECT_EQ(host.findAll(text("Grace")).size(), 6u);
}

TEST_F(AppRuntimeTest, MarkedButtonsAndFieldsReportWhereTheyAreOnTheAppScreen)
{
    auto store = std::make_shared<TarvikAppStore>(everyKind());
    // Set before the host is built, so the app opens directly on the "controls" screen.
    path.set({"controls"});
    // The callback writes here by reference, so this is declared before the host and outlives it.
    TarvikDriveTargetKey::Value frames;
    TestHost host(View(FramedApp{store, path})
                      .onPreferenceChange<TarvikDriveTargetKey>(
                          [&frames](const TarvikDriveTargetKey::Value& gathered) { frames = gathered; }),
                  screenSize(TarvikPreviewDevice::phone), environment());
    settle(host);
    for (const char* name : {"primary", "secondary", "plain", "destructive", "soft", "Remove", "name"})
        EXPECT_TRUE(frames.contains(name)) << name;
    EXPECT_FALSE(frames.contains("notes")) << "notes are not marked";
    // The phone screen fills the host, so the app's space and the host's coincide.
    const auto field = host.find(kind("TextField")).frame();
    // Centres are compared, not sizes, with half a point of tolerance for rounding.
    EXPECT_NEAR(frames.at("name").midX(), field.midX(), 0.5);
    EXPECT_NEAR(frames.at("name").midY(), field.midY(), 0.5);
}

TEST_F(AppRuntimeTest, NumbersAModelWroteOutOfAllBoundsAreDrawnWithinThem)
{
    // Feeds far too large, negative, zero and infinite numbers into one screen. The count of a
    // thousand million steps must be cut to 100, so "100" is shown and "101" is not.
    TarvikAppDocument document;
    document.name = "Out of bounds";
    document.screens = {TarvikScreenDoc(
        "home", "Home",
        column(1e6, {E::Steps{1'000'000'000, S::literal("inf")}, E::Gap{-5}, E::Notes{"n", "n", 0},
                     E::Card{{literalText("cornered")}}, E::Avatar{S::literal("huge"), std::nullopt, 1e12}}))};
    document.theme = TarvikTheme{.accent = "3A6FF7", .corner = 1e9};
    auto store = std::make_shared<TarvikAppStore>(document);
    const auto hostShown = show(store);
    TestHost& host = *hostShown;
    EXPECT_TRUE(host.contains(text("100")));
    EXPECT_FALSE(host.contains(text("101")));
    // An infinite current step is held at the largest signed 64-bit number. Both spellings are
    // accepted, with and without thousands separators.
    EXPECT_TRUE(host.contains(label("Step 9,223,372,036,854,775,807 of 100")) ||
                host.contains(label("Step 9223372036854775807 of 100")));
    // The notes asked for 0 lines and must still get a minimum of one.
    const auto limit = host.find(kind("TextField")).node()->env.get<LineLimitKey>();
    EXPECT_EQ(limit.min, 1);
    // The spacing, gap, avatar size and corner have no check of their own; what is tested is that
    // the screen can still be laid out and drawn with them.
    writeRender(host, "app-out-of-bounds");
}

} // namespace appRuntimeViewTests
