/*
 * Drives the library screen in a test host over a real store backed by a user-defaults suite. A
 * test either writes encoded items into the suite before it builds the store, which reads them on
 * construction, or adds them through the store, then taps, types and scrolls as a user would. The
 * fixture records menu taps and opened items through the screen's two callbacks. Stores are
 * declared before the hosts that show them, so a host is torn down first.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Library/LibraryScreen.hpp"
#include "TarvikViews/Environment.hpp"
#include "TarvikViews/TestHost.hpp"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace tarvik::views;

namespace library_screen_test {

class LibraryScreenTest : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    // The random suffix gives each test its own suite, so items written by one test do not show up
    // in another.
    std::shared_ptr<tarvik::UserDefaults> defaults = tarvik::UserDefaults::suite("library-screen-" +
                                                                                 tarvik::Uuid::random().string());
    int menus = 0;
    std::vector<TarvikLibraryItem> opened;

    // Builds an item without storing it. A larger `at` is a later date and so an earlier place in
    // a list read from defaults.
    TarvikLibraryItem stored(std::string title, TarvikTool tool, double at, std::optional<std::string> source = {})
    {
        return {tarvik::Uuid::random(), std::move(title), tool, tarvik::Date{at}, std::move(source), std::nullopt};
    }
    // Goes past the store and replaces the whole saved list, so it has to run before the store is
    // constructed; a store that is already loaded would not show it without a new load.
    void keep(const std::vector<TarvikLibraryItem>& items)
    {
        defaults->setValue(TarvikLibraryStore::defaultsKey, tarvik::json::encode(items));
    }
    TarvikLibraryScreen screen(TarvikLibraryStore& store)
    {
        return TarvikLibraryScreen(
            store, [this] { ++menus; }, [this](const TarvikLibraryItem& item) { opened.push_back(item); });
    }
    static bool shows(TestHost& host, const std::string& key) { return host.contains(text(TarvikL10n::s(key))); }
    // The tap gives the field focus. The text is then typed at the host, not at the field, so
    // without the tap it would have nowhere to go.
    static void search(TestHost& host, const std::string& typed)
    {
        host.find(kind("TextField")).tap();
        host.type(typed);
    }
};

} // namespace library_screen_test

using namespace library_screen_test;

TEST_F(LibraryScreenTest, EmptyAndNoMatchStatesFollowTheTypedQueryAndTheChosenChip)
{
    // The first host lives in its own block and is gone before items are added, so this part sees
    // a store with nothing in it.
    TarvikLibraryStore store(defaults);
    {
        TestHost host(screen(store), {390, 844});
        const auto filters = TarvikLibraryFilter::allCases();
        for (const auto& filter : filters)
            EXPECT_TRUE(host.contains(id(filter.id()))) << filter.id();
        const auto traits = host.find(id("all")).accessibility().traits;
        EXPECT_NE(std::ranges::find(traits, AccessibilityTrait::isSelected), traits.end());
        EXPECT_TRUE(shows(host, "library.empty.title"));
        EXPECT_TRUE(shows(host, "library.empty.body"));
    }

    store.add(stored("Sunset", TarvikTool::image, 2, "Beach trip"));
    store.add(stored("Launch plan", TarvikTool::presentation, 1));
    // A case without a chip stays on the "all" filter, and a null emptyKey means that neither
    // empty message may show. "BEACH" finds Sunset through its source title "Beach trip", whatever
    // the case of the letters.
    const struct {
        const char* name;
        std::optional<TarvikTool> chip;
        std::string typed;
        std::vector<std::string> tiles;
        const char* emptyKey;
    } cases[] = {
        {"everything", std::nullopt, "", {"Sunset", "Launch plan"}, nullptr},
        {"by source title", std::nullopt, "BEACH", {"Sunset"}, nullptr},
        {"no match", std::nullopt, "harbour", {}, "library.search.empty"},
        {"a chip with nothing", TarvikTool::music, "", {}, "library.empty.title"},
        // Spaces do not narrow, but they are typed, so nothing found reads as a search.
        {"spaces on a chip with nothing", TarvikTool::music, "   ", {}, "library.search.empty"},
        {"spaces on a chip with items", TarvikTool::image, "   ", {"Sunset"}, nullptr},
    };
    for (const auto& entry : cases) {
        // A new host for each case starts with no chip chosen and no text typed, so cases cannot
        // affect one another.
        SCOPED_TRACE(entry.name);
        // Wide enough for every chip to be in view.
        TestHost host(screen(store), {1100, 700});
        if (entry.chip)
            host.find(text(tarvik::localizedName(*entry.chip))).tap();
        if (!entry.typed.empty())
            search(host, entry.typed);
        for (const std::string title : {"Sunset", "Launch plan"}) {
            const bool expected = std::ranges::find(entry.tiles, title) != entry.tiles.end();
            EXPECT_EQ(host.contains(label(title)), expected) << title;
        }
        // Both messages are checked in each case, so showing the wrong one fails as well as
        // showing none. The null test comes first because a std::string must not be compared with
        // a null pointer.
        for (const std::string key : {"library.search.empty", "library.empty.title"})
            EXPECT_EQ(shows(host, key), entry.emptyKey && key == entry.emptyKey) << key;
    }
}

TEST_F(LibraryScreenTest, TappingATileOpensItsItemAndDeletingTheLastShowsTheEmptyState)
{
    // The dates 2, 1 and 0 fix the grid order as deck, song, art, which the frame checks below
    // rely on.
    const auto deck = stored("Launch plan", TarvikTool::presentation, 2, "Q3 review");
    const auto song = stored("Theme", TarvikTool::music, 1);
    const auto art = stored("Cover", TarvikTool::image, 0);
    keep({deck, song, art});
    TarvikLibraryStore store(defaults);
    TestHost host(screen(store), {390, 844});

    // Three tiles in two columns: the third starts the second row alone.
    const Rect first = host.find(label("Launch plan")).frame();
    const Rect second = host.find(label("Theme")).frame();
    const Rect third = host.find(label("Cover")).frame();
    EXPECT_EQ(first.y, second.y);
    // Tiles are square and 12 points apart both ways: the second starts 12 after the first one's
    // right edge, the third 12 below its bottom edge. Half a point is allowed for rounding.
    EXPECT_NEAR(second.x - first.maxX(), 12, 0.5);
    EXPECT_NEAR(first.width, first.height, 0.5);
    EXPECT_EQ(third.x, first.x);
    EXPECT_NEAR(third.y - first.maxY(), 12, 0.5);

    host.find(label("Launch plan")).tap();
    EXPECT_EQ(opened, std::vector<TarvikLibraryItem>{deck});
    EXPECT_TRUE(host.contains(label("Launch plan")));
    EXPECT_EQ(menus, 0);
    host.find(label(TarvikL10n::s("bar.menu.label"))).tap();
    EXPECT_EQ(menus, 1);

    host.find(text(tarvik::localizedName(TarvikTool::music))).tap();
    // The frame is read again after filtering, because the tile has lost its neighbours and may
    // have moved from the second column.
    const Rect only = host.find(label("Theme")).frame();
    host.secondaryClick({only.midX(), only.midY()});
    host.find(text(TarvikL10n::s("library.delete"))).tap();
    EXPECT_FALSE(host.contains(label("Theme")));
    // Two items are still stored, but the music chip stays chosen and has nothing left to show.
    // The new store below proves that the deletion was saved and that the other two were kept.
    EXPECT_TRUE(shows(host, "library.empty.title"));
    EXPECT_EQ(TarvikLibraryStore(defaults).items.peek(), (std::vector<TarvikLibraryItem>{deck, art}));
}

TEST_F(LibraryScreenTest, BuildsOnlyTheTilesNearTheViewAndReachesTheLastByScrolling)
{
    std::vector<TarvikLibraryItem> many;
    // Dates fall from 400 to 1, so Thing 0 is the newest and comes first, and Thing 399 comes
    // last.
    for (int index = 0; index < 400; ++index)
        many.push_back(stored("Thing " + std::to_string(index), TarvikTool::docs, 400.0 - index));
    keep(many);
    TarvikLibraryStore store(defaults);
    TestHost host(screen(store), {390, 844});

    EXPECT_TRUE(host.contains(label("Thing 0")));
    EXPECT_FALSE(host.contains(label("Thing 399")));
    EXPECT_LT(host.findAll(kind("Button")).size(), 60U) << "tiles far below the view are not built";
    // A square tile in a 390-point view is at most 189 wide, so a row takes at most 201 with its
    // gap and 200 rows at most 40200. At 800 a step that is about 51 steps; the limit of 200
    // leaves room and still ends the loop if the tile does not turn up.
    for (int step = 0; step < 200 && !host.contains(label("Thing 399")); ++step)
        host.scroll({195, 500}, 0, 800);
    EXPECT_TRUE(host.contains(label("Thing 399")));
    EXPECT_FALSE(host.contains(label("Thing 0")));
    // Built a little ahead of the view; the end of the scroll brings it into view.
    host.scroll({195, 500}, 0, 2000);
    host.find(label("Thing 399")).tap();
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.front().title, "Thing 399");
}

TEST_F(LibraryScreenTest, SaysOnceThatSomeMadeThingsCouldNotBeRead)
{
    auto value = tarvik::json::encode(std::vector<TarvikLibraryItem>{stored("Sunset", TarvikTool::image, 2),
                                                                     stored("Harbour", TarvikTool::image, 1)});
    // The two items are damaged in different ways, an unknown tool and a malformed id, yet a
    // single notice must cover both.
    value[0]["tool"] = "chess";
    value[1]["id"] = "not an id";
    defaults->setValue(TarvikLibraryStore::defaultsKey, value);
    TarvikLibraryStore store(defaults);
    TestHost host(screen(store), {390, 844});
    EXPECT_EQ(host.findAll(text(TarvikL10n::s("library.unreadable"))).size(), 1u);
    EXPECT_TRUE(shows(host, "library.empty.title"));
    host.find(label(TarvikL10n::s("library.unreadable.dismiss"))).tap();
    EXPECT_FALSE(shows(host, "library.unreadable"));
    // What was read whole says nothing.
    store.add("Fresh", TarvikTool::docs);
    // The add has just replaced the damaged list with a readable one, so this load finds nothing
    // wrong. Loading before the add would meet the damaged items again.
    store.load();
    EXPECT_FALSE(shows(host, "library.unreadable"));
    EXPECT_TRUE(host.contains(label("Fresh")));
}

TEST_F(LibraryScreenTest, RendersGridEmptyNoMatchAndUnreadInBothSchemes)
{
    const struct {
        const char* name;
        std::vector<TarvikLibraryItem> items;
        bool unreadable;
        std::string typed;
    } shots[] = {
        {"grid",
         {stored("Launch plan", TarvikTool::presentation, 5), stored("Theme", TarvikTool::music, 4),
          stored("Cover", TarvikTool::image, 3), stored("Walk cycle", TarvikTool::animation, 2),
          stored("Flow", TarvikTool::diagram, 1)},
         false,
         ""},
        {"empty", {}, false, ""},
        {"nomatch", {stored("Cover", TarvikTool::image, 3)}, false, "harbour"},
        {"unread", {stored("Cover", TarvikTool::image, 3), stored("Lost", TarvikTool::docs, 2)}, true, ""},
    };
    for (const auto& shot : shots) {
        auto value = tarvik::json::encode(shot.items);
        // Needs a second item to damage, so a shot marked unreadable must list at least two. Here
        // "Lost" is dropped and "Cover" stays next to the notice.
        if (shot.unreadable)
            value[1]["tool"] = "chess";
        defaults->setValue(TarvikLibraryStore::defaultsKey, value);
        TarvikLibraryStore store(defaults);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            SCOPED_TRACE(std::string(shot.name) + (scheme == ColorScheme::dark ? " dark" : " light"));
            TestHost host(screen(store), {390, 760}, EnvironmentValues().with<ColorSchemeKey>(scheme));
            host.setScale(2);
            if (!shot.typed.empty())
                search(host, shot.typed);
            const QImage image = host.render();
            const Color canvas = TarvikTokens::Colors::canvas().resolved(scheme);
            // At scale 2, pixel 4 lies 2 points from the left edge, where the canvas shows beside
            // the content. Comparing red alone is enough to notice a render in the wrong scheme,
            // and 0.02 is about 5 steps of 255.
            EXPECT_NEAR(image.pixelColor(4, image.height() / 2).redF(), canvas.r, 0.02);
            // Pictures are saved just when TARVIK_SHOTS names a folder, for example as
            // library-grid-dark.png; the colour check above runs either way.
            if (const char* folder = std::getenv("TARVIK_SHOTS"))
                host.writePng(std::string(folder) + "/library-" + shot.name +
                                  (scheme == ColorScheme::dark ? "-dark.png" : "-light.png"),
                              2);
        }
    }
}
