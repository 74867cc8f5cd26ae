/*
 * Checks the library store and the search over its items without any user interface. The store
 * keeps its list in memory in the order of adding, writes the whole list to user defaults on a
 * change, and sorts by date when it reads, so most tests compare one store with a second one built
 * on the same suite. Entries that cannot be read are left out of the list, and the raw value is
 * copied to a second key at the next write.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Library/Library.hpp"

#include <gtest/gtest.h>

namespace libraryTests {

using Json = tarvik::json::Value;

// A user-defaults suite of its own for each test.
class LibraryStoreTest : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
    std::shared_ptr<tarvik::UserDefaults> defaults = tarvik::UserDefaults::suite("library-" +
                                                                                 tarvik::Uuid::random().string());
};

// The id is random, so two calls with the same arguments give unequal items; a test that needs the
// same item twice must reuse one value.
TarvikLibraryItem libraryItem(std::string title, TarvikTool tool, double at, std::optional<std::string> source = {})
{
    return {tarvik::Uuid::random(), std::move(title), tool, tarvik::Date{at}, std::move(source), std::nullopt};
}

TEST_F(LibraryStoreTest, ItemsSurviveAStoreAndReadBackNewestFirst)
{
    TarvikLibraryStore store(defaults);
    EXPECT_TRUE(store.items->empty());
    auto older = libraryItem("Older deck", TarvikTool::presentation, 100, "Q3 review");
    // Saved as base64: 0, 1, 2 become "AAEC", and the lone 255 becomes "/w" with two padding
    // signs. The slash shows that the standard alphabet is used, not the URL one.
    older.previewData = tarvik::Bytes{0, 1, 2, 255};
    const auto newer = libraryItem("Newer flow", TarvikTool::diagram, 200);
    store.add(newer);
    // Added first even though it is older; the next read sorts it by date.
    store.add(older);
    EXPECT_EQ(store.items.peek(), (std::vector<TarvikLibraryItem>{older, newer}));

    const Json stored = *defaults->value(TarvikLibraryStore::defaultsKey);
    EXPECT_EQ(stored.at(0).at("previewData"), "AAEC/w==");
    // Optional fields without a value are left out of the saved object, not written as null.
    EXPECT_FALSE(stored.at(1).contains("sourceTitle"));
    EXPECT_FALSE(stored.at(1).contains("previewData"));

    const TarvikLibraryStore reread(defaults);
    EXPECT_EQ(reread.items.peek(), (std::vector<TarvikLibraryItem>{newer, older}));
    EXPECT_EQ(reread.madeItems(), (std::vector<TarvikMadeItem>{newer.asMadeItem(), older.asMadeItem()}));
    EXPECT_FALSE(reread.someUnreadable.peek());

    // Adding does not look for duplicates, so the list now holds this item twice. Removing goes by
    // id and takes out both copies, which leaves the older item alone.
    store.add(newer);
    store.remove(newer.id);
    EXPECT_EQ(store.items.peek(), (std::vector<TarvikLibraryItem>{older}));
}

TEST_F(LibraryStoreTest, EveryWriteHoldsTheItemsAsTheyAreNow)
{
    TarvikLibraryStore store(defaults);
    auto deck = libraryItem("Deck", TarvikTool::presentation, 10, "Q3 review");
    deck.previewData = tarvik::Bytes{1, 2, 3};
    store.add(deck);
    // The same item twice gives two entries with equal id and date. The reread list can match this
    // one just because sorting leaves equal dates in their stored order.
    store.add(deck);
    // An item changed in place after it was written is written as it is now.
    store.items.mutate([](std::vector<TarvikLibraryItem>& items) {
        items[1].title = "Renamed";
        items[1].previewData = tarvik::Bytes{9};
    });
    // This add is what saves the change made above. A writer that reused the encoding from the
    // earlier add would still hold "Deck" and its three bytes.
    store.add("Notes", TarvikTool::docs);
    const TarvikLibraryStore reread(defaults);
    ASSERT_EQ(reread.items->size(), 3u);
    EXPECT_EQ(reread.items.peek(), store.items.peek());
    EXPECT_EQ(*defaults->value(TarvikLibraryStore::defaultsKey), tarvik::json::encode(store.items.peek()));
}

TEST_F(LibraryStoreTest, EqualDatesKeepTheirStoredOrderAndNullsReadAsAbsent)
{
    const auto first = libraryItem("First", TarvikTool::docs, 50);
    const auto second = libraryItem("Second", TarvikTool::docs, 50);
    Json stored = tarvik::json::encode(std::vector<TarvikLibraryItem>{first, second});
    // The encoder omits absent fields, so the nulls are put in by hand. They must read as no value
    // and must not make the item unreadable.
    stored[1]["sourceTitle"] = nullptr;
    stored[1]["previewData"] = nullptr;
    defaults->setValue(TarvikLibraryStore::defaultsKey, stored);
    const TarvikLibraryStore store(defaults);
    EXPECT_EQ(store.items.peek(), (std::vector<TarvikLibraryItem>{first, second}));
}

TEST_F(LibraryStoreTest, AnUnreadableItemIsDroppedAloneAndTheStoredValueKeptAsideBeforeTheFirstWrite)
{
    const auto good = libraryItem("Good", TarvikTool::image, 10);
    const auto alsoGood = libraryItem("Also good", TarvikTool::music, 5);
    Json stored = tarvik::json::encode(std::vector<TarvikLibraryItem>{good, alsoGood});
    // The bad entry sits between two good ones, so a reader that stopped at the first failure
    // would lose "Also good".
    stored.insert(stored.begin() + 1, Json{{"id", "not a uuid"}, {"title", "Bad"}, {"tool", "chess"}});
    defaults->setValue(TarvikLibraryStore::defaultsKey, stored);

    TarvikLibraryStore store(defaults);
    EXPECT_EQ(store.items.peek(), (std::vector<TarvikLibraryItem>{good, alsoGood}));
    EXPECT_TRUE(store.someUnreadable.peek());
    // Reading writes nothing.
    EXPECT_EQ(defaults->value(TarvikLibraryStore::defaultsKey), stored);
    EXPECT_FALSE(defaults->contains(TarvikLibraryStore::unreadableKey));

    store.add("Fresh", TarvikTool::docs);
    // The copy is the full earlier value with all three entries, good ones included, and not just
    // the bad one. The main key now holds Fresh, Good and Also good.
    EXPECT_EQ(defaults->value(TarvikLibraryStore::unreadableKey), stored);
    EXPECT_EQ(defaults->value(TarvikLibraryStore::defaultsKey)->size(), 3u);

    defaults->setValue(TarvikLibraryStore::defaultsKey, "not a list");
    store.load();
    EXPECT_TRUE(store.items->empty());
    // The list is empty, so there is nothing to remove, but the call still counts as a write and
    // sets the unreadable value aside. It replaces the copy kept earlier.
    store.remove(good.id);
    EXPECT_EQ(defaults->value(TarvikLibraryStore::unreadableKey), Json("not a list"));
}

TEST(LibraryFilter, FiltersAndSearchesByTitleToolNameAndSource)
{
    const std::vector<TarvikLibraryItem> items{
        libraryItem("Sunset", TarvikTool::image, 3, "Beach trip"),
        libraryItem("Launch plan", TarvikTool::presentation, 2),
        libraryItem("Harbour", TarvikTool::image, 1),
    };
    const auto titles = [&](const TarvikLibraryFilter& filter, std::string_view query) {
        std::vector<std::string> found;
        for (const auto& item : filteredLibraryItems(items, filter, query))
            found.push_back(item.title);
        return found;
    };
    using Titles = std::vector<std::string>;
    // Taken from the localized name and put in capitals, so the check holds in any language and
    // also shows that case is ignored.
    const std::string imageName = tarvik::text::uppercased(tarvik::localizedName(TarvikTool::image));
    EXPECT_EQ(titles(TarvikLibraryFilter::of(TarvikTool::image), "   "), (Titles{"Sunset", "Harbour"}));
    EXPECT_EQ(titles(TarvikLibraryFilter::all(), imageName), (Titles{"Sunset", "Harbour"}));
    EXPECT_EQ(titles(TarvikLibraryFilter::all(), "  launch \n"), (Titles{"Launch plan"}));
    EXPECT_EQ(titles(TarvikLibraryFilter::all(), "beach"), (Titles{"Sunset"}));
    // Filter and query must both match: "sunset" names an item, but that item is an image.
    EXPECT_EQ(titles(TarvikLibraryFilter::of(TarvikTool::presentation), "sunset"), Titles{});
    EXPECT_EQ(titles(TarvikLibraryFilter::all(), ""), (Titles{"Sunset", "Launch plan", "Harbour"}));

    std::vector<std::string> ids;
    for (const auto& filter : TarvikLibraryFilter::allCases())
        ids.push_back(filter.id());
    // The order matters as well as the content: "all" leads and the tools follow. The library
    // screen's tests find its chips by these ids.
    EXPECT_EQ(ids, (Titles{"all", "presentation", "docs", "music", "animation", "image", "object3d", "resume",
                           "research", "diagram", "wireframe"}));
    EXPECT_EQ(TarvikLibraryFilter::all().localizedName(), TarvikL10n::s("library.filter.all"));
}

} // namespace libraryTests
