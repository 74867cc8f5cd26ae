/*
 * Exercises TarvikAppStore without any view: how it seeds itself from a document, loads saved
 * rows, performs actions, resolves sources and writes its data. Most tests build a store from the
 * small groceries document, change it, and compare its live rows and state with the saved form.
 * That form is read either from the UserDefaults suite, which shows a save at once, or from the
 * file on disk, which needs the BackgroundSaver flushed first. Stores whose documents share a name
 * also share their saved data within one home, so the order in which a test creates stores and
 * performs actions matters.
 */
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/AtomicFile.hpp"
#include "TarvikPlatform/BackgroundSaver.hpp"
#include "TarvikPlatform/Folders.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

// Named, so that its helpers stay apart from other test files built in the same unit.
namespace appStoreTests {
namespace {

using Record = TarvikAppStore::Record;
using S = TarvikSource;
using E = TarvikElement;

TarvikValue text(std::string value)
{
    return TarvikValue::text(std::move(value));
}

// Declares the same two fields whatever the records hold, which lets a test leave out a declared
// field or add an undeclared one.
TarvikCollectionDoc collection(std::string name, std::vector<TarvikRecordRow> records, bool shared = false,
                               std::optional<std::string> shareID = std::nullopt)
{
    return {std::move(name), {{"item", "text"}, {"done", "flag"}}, std::move(records), shared, std::move(shareID)};
}

TarvikAppDocument groceries()
{
    TarvikAppDocument document;
    document.name = "Groceries";
    // The three rows differ on purpose: milk has both declared fields, eggs lacks "done", and
    // bread carries an undeclared "aisle".
    document.collections = {collection("items", {{{"item", text("milk")}, {"done", TarvikValue::flag(false)}},
                                                 {{"item", text("eggs")}},
                                                 {{"item", text("bread")}, {"aisle", TarvikValue::number(4)}}})};
    // The draft starts as empty text, so appending from it adds nothing until a test has set it.
    document.initialState = {{"draft", text("")}, {"filter", text("all")}};
    return document;
}

// Empty until the store has saved for the first time, which is how tests tell a saving action from
// one that only changes the live data.
std::optional<tarvik::json::Value> saved(const TarvikAppStore& store)
{
    return tarvik::UserDefaults::suite(TarvikAppStore::suiteName(store.persistenceKey()))
        ->value(store.persistenceKey());
}

// Row order is kept. A missing collection gives an empty list, and a row without "item" gives "-",
// which keeps it apart from a row whose item is empty text.
std::vector<std::string> items(const TarvikAppStore& store, const std::string& name = "items")
{
    std::vector<std::string> shown;
    const auto& rows = store.collections.peek();
    if (const auto found = rows.find(name); found != rows.end()) {
        for (const Record& row : found->second)
            shown.push_back(row.fields.contains("item") ? row.fields.at("item").asText() : "-");
    }
    return shown;
}

// Being a set, it holds as many entries as there are rows only if no two rows share an id.
std::set<tarvik::Uuid> ids(const TarvikAppStore& store)
{
    std::set<tarvik::Uuid> found;
    for (const Record& row : store.collections.peek().at("items"))
        found.insert(row.id);
    return found;
}

// Gives each test a home of its own, so data saved by one test is not loaded by the next.
class AppStoreTest : public ::testing::Test {
protected:
    tarvik::testing::TarvikHome home;
};

TEST_F(AppStoreTest, SeedingGivesFreshIdsAndLeavesTheFieldsAsWritten)
{
    const TarvikAppStore first(groceries());
    // The key is built from the document's name, so two documents of one name meet in the same
    // saved data.
    EXPECT_EQ(first.persistenceKey(), "tarvik.app.Groceries");
    EXPECT_EQ(items(first), (std::vector<std::string>{"milk", "eggs", "bread"}));
    const auto& rows = first.collections.peek().at("items");
    EXPECT_FALSE(rows[1].fields.contains("done")) << "a declared field the seed leaves out stays out";
    EXPECT_EQ(rows[2].fields.at("aisle"), TarvikValue::number(4)) << "an undeclared field stays";
    EXPECT_EQ(ids(first).size(), 3u);
    EXPECT_EQ(first.state.peek().at("filter"), text("all"));
    EXPECT_FALSE(saved(first)) << "creation saves nothing";

    // The first store saved nothing, so this one is seeded from the document again instead of
    // loading rows.
    const TarvikAppStore second(groceries());
    for (const auto& id : ids(second))
        EXPECT_FALSE(ids(first).contains(id)) << "every seeding draws fresh ids";
}

TEST_F(AppStoreTest, SavedRowsReplaceTheSeedAsAWholeForEveryDocumentOfTheName)
{
    TarvikAppStore first(groceries());
    // Setting the state saves nothing by itself; the append that follows writes the rows together
    // with the state, draft included.
    first.setState("draft", "apples");
    first.perform(TarvikAction::Append{"items", {{"item", S::state("draft")}}}, std::nullopt, {});

    // Another version of the app under the same name: a collection and a state key more.
    TarvikAppDocument grown = groceries();
    grown.name = "Groceries";
    grown.collections.push_back(collection("stores", {{{"item", text("corner shop")}}}));
    grown.initialState.emplace("sort", text("aisle"));
    // The saved data wins over the document as a whole, so the additional collection and state key
    // are not taken up when the store is created.
    TarvikAppStore second(grown);
    EXPECT_EQ(items(second), (std::vector<std::string>{"milk", "eggs", "bread", "apples"}));
    EXPECT_EQ(ids(second), ids(first)) << "saved rows keep their ids";
    EXPECT_FALSE(second.collections.peek().contains("stores")) << "loading replaces, it does not merge";
    EXPECT_FALSE(second.state.peek().contains("sort"));

    // Replacing does fill in what the store lacks: "stores" and "sort" are added, while the draft
    // stays "apples" although the document says empty text.
    second.replace(grown, false);
    EXPECT_EQ(items(second, "stores"), std::vector<std::string>{"corner shop"});
    EXPECT_EQ(second.state.peek().at("sort"), text("aisle"));
    EXPECT_EQ(second.state.peek().at("draft"), text("apples")) << "replace keeps the value the store holds";

    TarvikAppDocument other = groceries();
    // Another name means another key, so this store finds no saved rows and shows the seed.
    other.name = "Groceries 2";
    EXPECT_EQ(items(TarvikAppStore(other)), (std::vector<std::string>{"milk", "eggs", "bread"}));
}

// Plants saved forms by hand and checks that a store either takes one completely or falls back to
// its seed. One malformed record is enough to reject the whole form.
TEST_F(AppStoreTest, SavedDataOfAnotherShapeIsPassedOverWhole)
{
    // A text value is saved as an object named after its kind, with the content under "_0".
    const tarvik::json::Value record = {{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
                                        {"fields", {{"item", {{"text", {{"_0", "saved"}}}}}}}};
    const struct {
        const char* name;
        tarvik::json::Value saved;
        bool reads;
    } cases[] = {
        {"the whole form", {{"collections", {{"items", {record}}}}, {"state", tarvik::json::Value::object()}}, true},
        {"no state", {{"collections", {{"items", {record}}}}}, false},
        {"no collections", {{"state", tarvik::json::Value::object()}}, false},
        {"a record without id",
         {{"collections", {{"items", {{{"fields", tarvik::json::Value::object()}}}}}},
          {"state", tarvik::json::Value::object()}},
         false},
        {"a record without fields",
         {{"collections", {{"items", {{{"id", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}}}}}},
          {"state", tarvik::json::Value::object()}},
         false},
        {"not an object", "collections", false},
    };
    for (const auto& saved : cases) {
        // A key per case keeps the planted forms apart, though all the cases share one home.
        const std::string key = std::string("tarvik.test.") + saved.name;
        // The form has to be in place before the store is built, because loading happens on
        // construction.
        tarvik::UserDefaults::suite(TarvikAppStore::suiteName(key))->setValue(key, saved.saved);
        const TarvikAppStore store(groceries(), key);
        const std::vector<std::string> expected = saved.reads ? std::vector<std::string>{"saved"}
                                                              : std::vector<std::string>{"milk", "eggs", "bread"};
        EXPECT_EQ(items(store), expected) << saved.name;
        // Only the seed has "filter". The readable form has an empty state, so the key's absence
        // shows that the seed's state was not mixed in.
        EXPECT_EQ(store.state.peek().contains("filter"), !saved.reads) << saved.name;
    }
}

// The document's name contains path steps, and the test shows that they stay inside the key and do
// not shape the file's name or place.
TEST_F(AppStoreTest, TheSavedFormLivesInASuiteOfItsKeyNeverInAFileTheDocumentNames)
{
    TarvikAppDocument document = groceries();
    document.name = "../../Groceries";
    TarvikAppStore store(document);
    store.save();
    // Saving hands the write to the background, so the file can be read only after this flush.
    tarvik::BackgroundSaver::shared().flush();

    // The FNV-1a 64 hash of the key, in hexadecimal.
    const auto file = tarvik::folders::userDefaults() / "ViruviRedaro.app-151df9ec6d892824.json";
    const auto contents = tarvik::readFileIfPresent(file);
    ASSERT_TRUE(contents);
    const auto suite = tarvik::json::parse(*contents);
    // The full name, slashes included, is kept as the key inside the file.
    const auto& form = suite.at("tarvik.app.../../Groceries");
    const auto& first = form.at("collections").at("items").at(0);
    // Ids are written as text and must be those of the live rows, or a reloaded row could no
    // longer be matched by its id.
    EXPECT_EQ(first.at("id"), store.collections.peek().at("items")[0].id.string());
    EXPECT_EQ(first.at("fields").at("item"), tarvik::json::Value({{"text", {{"_0", "milk"}}}}));
    EXPECT_EQ(form.at("state").at("filter"), tarvik::json::Value({{"text", {{"_0", "all"}}}}));
    EXPECT_FALSE(tarvik::UserDefaults::standard()->contains("tarvik.app.../../Groceries"))
        << "the person's own settings are not rewritten by a running app";
    // The entire path of each entry is searched, directories included, so a folder named after the
    // document would fail here too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path()))
        EXPECT_EQ(entry.path().string().find("Groceries"), std::string::npos) << entry.path();
}

TEST_F(AppStoreTest, EraseGoesBackToTheSeedAndForgetsTheSavedData)
{
    TarvikAppDocument document = groceries();
    // A second collection under the same name makes the two ways of seeding distinguishable:
    // creation keeps the first one, erasing ends with the last.
    document.collections.push_back(collection("items", {{{"item", text("later seed")}}}));
    TarvikAppStore store(document);
    EXPECT_EQ(items(store), (std::vector<std::string>{"milk", "eggs", "bread"})) << "creation seeds the first";
    // Performing this action saves, which gives erase something to forget; the assertion after it
    // makes sure of that.
    store.perform(TarvikAction::SetState{"filter", S::literal("done")}, std::nullopt, {});
    ASSERT_TRUE(saved(store));
    // Taken before erasing, to show later that new rows do not reuse these ids.
    const auto before = ids(store);

    store.erase();
    EXPECT_EQ(items(store), std::vector<std::string>{"later seed"}) << "erase seeds each in turn, the last remains";
    EXPECT_EQ(store.state.peek().at("filter"), text("all"));
    EXPECT_FALSE(saved(store));
    EXPECT_EQ(store.appearanceGeneration.peek(), 0);

    // With the saved data gone, a new store seeds itself as on first use, with the first "items"
    // collection and fresh ids.
    const TarvikAppStore next(document);
    EXPECT_EQ(items(next), (std::vector<std::string>{"milk", "eggs", "bread"}));
    for (const auto& id : ids(next))
        EXPECT_FALSE(before.contains(id));
}

TEST_F(AppStoreTest, ReplaceGivesEverySharedCollectionWithoutAUsableShareIDAFreshOne)
{
    constexpr const char* kept = "0B1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
    TarvikAppDocument document = groceries();
    // Covers a share ID that is absent, empty, not a UUID, and valid, followed by a collection
    // that is not shared. The first three must be given a new one, the fourth keeps its own, and
    // the last stays without.
    document.collections = {collection("absent", {}, true), collection("empty", {}, true, ""),
                            collection("guessable", {}, true, "family-groceries"), collection("kept", {}, true, kept),
                            collection("private", {}, false)};
    TarvikAppStore store(document);
    store.replace(document, true);
    // A copy, because the second replace below changes the store's document and the two results
    // are compared.
    const auto first = store.document.peek().collections;
    for (std::size_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(first[index].shareID) << first[index].name;
        EXPECT_TRUE(tarvik::Uuid::parse(*first[index].shareID)) << first[index].name;
    }
    EXPECT_EQ(first[3].shareID, kept);
    EXPECT_FALSE(first[4].shareID);
    // Passing true raised the generation from 0 to 1; the later replace with false leaves it at 1.
    EXPECT_EQ(store.appearanceGeneration.peek(), 1);

    // The local document was not altered by the first replace and still lacks usable share IDs, so
    // new ones are drawn again.
    store.replace(document, false);
    EXPECT_NE(store.document.peek().collections[0].shareID, first[0].shareID) << "each replace draws a new one";
    EXPECT_EQ(store.appearanceGeneration.peek(), 1);
}

TEST_F(AppStoreTest, AssignmentsAndSetStateChangeWithoutSaving)
{
    TarvikAppStore store(groceries());
    // Changes the live state only. The typed value reaches the saved form with the next action
    // that saves, here a clear that names no keys.
    store.setState("draft", "typed");
    EXPECT_EQ(store.state.peek().at("draft"), text("typed"));
    EXPECT_FALSE(saved(store));
    store.perform(TarvikAction::ClearState{{}}, std::nullopt, {});
    ASSERT_TRUE(saved(store)) << "clearing no keys still saves";
    // A save carries the complete state, so the draft is written although the action did not touch
    // it.
    EXPECT_EQ(saved(store)->at("state").at("draft"), tarvik::json::Value({{"text", {{"_0", "typed"}}}}));
}

// Performs `action` and reports the steps of navigation it took, in order.
std::vector<std::optional<std::string>> performed(TarvikAppStore& store, const TarvikAction& action,
                                                  const std::optional<Record>& record = std::nullopt)
{
    // A name stands for a screen to open and an empty optional for a step back. An action that
    // does not navigate leaves the list empty.
    std::vector<std::optional<std::string>> steps;
    store.perform(action, record, [&](const std::optional<std::string>& screen) { steps.push_back(screen); });
    return steps;
}

TEST_F(AppStoreTest, ASequenceAddsTheTypedRowThenClearsTheInputsThenStepsBack)
{
    TarvikAppStore store(groceries());
    store.setState("draft", "apples");
    // The document declares no "note"; setting it creates the key.
    store.setState("note", "green");
    std::vector<std::string> order;
    auto steps = std::vector<std::optional<std::string>>{};
    // The order inside the sequence matters: the append has to read the draft and the note before
    // the clear empties them.
    store.perform(TarvikAction::sequence(
                      {TarvikAction::Append{"items", {{"item", S::state("draft")}, {"note", S::state("note")}}},
                       TarvikAction::ClearState{{"draft", "note"}}, TarvikAction::back()}),
                  std::nullopt, [&](const std::optional<std::string>& screen) {
                      steps.push_back(screen);
                      // The step back comes after both saves.
                      order.push_back(saved(store)->at("state").at("draft").dump());
                  });
    const Record& added = store.collections.peek().at("items").back();
    EXPECT_EQ(added.fields.at("item"), text("apples"));
    EXPECT_EQ(added.fields.at("note"), text("green"));
    EXPECT_EQ(store.state.peek().at("draft"), text(""));
    EXPECT_EQ(store.state.peek().at("note"), text("")) << "cleared keys stay, empty";
    EXPECT_EQ(steps, std::vector<std::optional<std::string>>{std::nullopt});
    // The callback recorded the saved draft as it was when the step back arrived. It is already
    // empty, so the clear had been saved by then.
    EXPECT_EQ(order, std::vector<std::string>{R"({"text":{"_0":""}})"});
    // Three seeded rows and the one just added.
    EXPECT_EQ(saved(store)->at("collections").at("items").size(), 4u);
    EXPECT_EQ(performed(store, TarvikAction::navigate("nowhere")), std::vector<std::optional<std::string>>{"nowhere"})
        << "a screen no document has still reaches the callback";
}

// An append counts as empty when all its inputs resolve to empty text, and then it neither adds a
// row nor saves.
TEST_F(AppStoreTest, AppendAddsARowOnlyWhenSomeInputHasText)
{
    const Record current{tarvik::Uuid::random(), {{"item", text("milk")}}};
    // In the third case the item is empty, but the count resolves to the number 3, which has text,
    // so a row is added and its item shows as "". The last two cases name a collection that does
    // not exist yet, and the append creates it.
    const struct {
        const char* name;
        TarvikAction::Append append;
        std::optional<Record> record;
        std::vector<std::string> rows; // of the collection named in `append`, "-" for a row without "item"
    } cases[] = {
        {"inputs left empty",
         {"items", {{"item", S::state("draft")}, {"x", S::state("missing")}}},
         {},
         {"milk", "eggs", "bread"}},
        {"no fields at all", {"items", {}}, {}, {"milk", "eggs", "bread"}},
        {"empty inputs and a count",
         {"items", {{"item", S::state("draft")}, {"n", S::count("items")}}},
         {},
         {"milk", "eggs", "bread", ""}},
        {"a collection the store lacks", {"basket", {{"item", S::literal("pears")}}}, {}, {"pears"}},
        {"a field of the current row", {"basket", {{"item", S::field("item")}}}, current, {"milk"}},
    };
    for (const auto& attempt : cases) {
        // All the cases use the same document name, so each needs its own home to keep from
        // loading the rows an earlier case saved.
        tarvik::testing::TarvikHome own;
        TarvikAppStore store(groceries());
        store.perform(attempt.append, attempt.record, {});
        EXPECT_EQ(items(store, attempt.append.collection), attempt.rows) << attempt.name;
        // Derived from the expected rows: "items" starts with 3 and "basket" with none, so 4 rows
        // in "items" or 1 in "basket" means that something was added and must have been saved.
        const bool added = attempt.rows.size() != (attempt.append.collection == "items" ? 3u : 0u);
        EXPECT_EQ(saved(store).has_value(), added) << attempt.name;
        if (added) {
            EXPECT_EQ(saved(store)->at("collections").at(attempt.append.collection).size(), attempt.rows.size());
        }
    }
}

// These actions use the given record only for its id and work on the row the store holds under it.
TEST_F(AppStoreTest, DeleteCurrentAndToggleFieldActOnTheLiveRowOfTheCurrentId)
{
    TarvikAppStore store(groceries());
    // Returns a copy of the row, so the record given to an action is separate from the row being
    // changed or deleted.
    const auto row = [&](std::size_t index) { return store.collections.peek().at("items").at(index); };

    store.perform(TarvikAction::DeleteCurrent{"items"}, std::nullopt, {});
    EXPECT_EQ(items(store).size(), 3u);
    EXPECT_FALSE(saved(store)) << "outside a list item nothing happens at all";

    // The row exists in "items" but the action names "basket", so nothing is deleted. A save still
    // follows, unlike in the case without a current row.
    store.perform(TarvikAction::DeleteCurrent{"basket"}, row(1), {});
    EXPECT_EQ(items(store).size(), 3u);
    EXPECT_TRUE(saved(store)) << "a collection without the row still saves";

    // A stale copy of the row: only its id counts.
    Record stale = row(1);
    // With its fields emptied, the copy matches the live row by id alone, and eggs is still the
    // row that goes.
    stale.fields = {};
    store.perform(TarvikAction::DeleteCurrent{"items"}, stale, {});
    EXPECT_EQ(items(store), (std::vector<std::string>{"milk", "bread"}));

    // Missing, false, empty text, the text "false" and zero count as off and turn true; other
    // values count as on and turn false. So the text "no" is on, and so is -2.
    const struct {
        const char* name;
        std::optional<TarvikValue> before;
        bool after;
    } toggles[] = {
        {"missing", std::nullopt, true},
        {"false flag", TarvikValue::flag(false), true},
        {"true flag", TarvikValue::flag(true), false},
        {"empty text", text(""), true},
        {"text false", text("false"), true},
        {"other text", text("no"), false},
        {"zero", TarvikValue::number(0), true},
        {"other number", TarvikValue::number(-2), false},
    };
    for (const auto& toggle : toggles) {
        // Sets the starting value behind the store's back, so each case is independent of the flag
        // the previous one left.
        store.collections.mutate([&](TarvikAppStore::Collections& rows) {
            if (toggle.before)
                rows["items"][0].fields.insert_or_assign("done", *toggle.before);
            else
                rows["items"][0].fields.erase("done");
        });
        // The record carries an id and no fields. If the toggle read its value from there, each
        // case would look like a missing field and turn true, and the three cases that expect
        // false would fail.
        store.perform(TarvikAction::ToggleField{"items", "done"}, Record{row(0).id, {}}, {});
        EXPECT_EQ(row(0).fields.at("done"), TarvikValue::flag(toggle.after)) << toggle.name;
    }
    // None of the three toggles below finds a row: the first names the wrong collection, the
    // second an unknown id, the third gives no record. The rows must stay as they were, with no
    // collection added.
    const auto before = store.collections.peek();
    store.perform(TarvikAction::ToggleField{"basket", "done"}, row(0), {});
    store.perform(TarvikAction::ToggleField{"items", "done"}, Record{tarvik::Uuid::random(), {}}, {});
    store.perform(TarvikAction::ToggleField{"items", "done"}, std::nullopt, {});
    EXPECT_EQ(store.collections.peek(), before);
}

// Rows by collection as id and fields, from the saved form or from the store.
using RowsByCollection = std::map<std::string, std::vector<std::pair<std::string, TarvikRecordRow>>>;

// Looking the name up first creates its entry even when the list is empty, so an empty collection
// counts in the comparison. Collections are ordered by name, while rows keep their saved order.
RowsByCollection rowsIn(const tarvik::json::Value& form)
{
    RowsByCollection rows;
    for (const auto& [name, list] : form.at("collections").items()) {
        auto& taken = rows[name];
        for (const auto& row : list)
            taken.emplace_back(row.at("id").get<std::string>(),
                               tarvik::json::decode<TarvikRecordRow>(row.at("fields")));
    }
    return rows;
}

// Builds the same shape from the live store, with ids as text, so that the two results can be
// compared directly.
RowsByCollection rowsIn(const TarvikAppStore& store)
{
    RowsByCollection rows;
    for (const auto& [name, list] : store.collections.peek()) {
        auto& taken = rows[name];
        for (const Record& row : list)
            taken.emplace_back(row.id.string(), row.fields);
    }
    return rows;
}

// The saver is handed only the row an action changed, yet what it writes is every row as the store
// holds it: after each kind of change, after rows changed from outside the store, and when the
// app closes right after a tap.
TEST_F(AppStoreTest, EverySaveWritesTheLiveRowsAndTheLastOneOutlivesTheStore)
{
    const TarvikAction toggle = TarvikAction::ToggleField{"items", "done"};
    // The expected rows and the file's name are declared outside the block because they are needed
    // after the store has been destroyed.
    RowsByCollection last;
    std::string file;
    {
        TarvikAppStore store(groceries());
        file = TarvikAppStore::suiteName(store.persistenceKey()) + ".json";
        const auto row = [&](std::size_t index) { return store.collections.peek().at("items").at(index); };
        // The steps build on one another and cannot be reordered freely. After the append "items"
        // holds four rows; the delete takes eggs and leaves milk, bread and apples for the steps
        // that follow.
        const std::vector<std::pair<const char*, std::function<void()>>> steps{
            {"first toggle", [&] { store.perform(toggle, row(0), {}); }},
            {"second toggle", [&] { store.perform(toggle, row(2), {}); }},
            {"append",
             [&] {
                 store.setState("draft", "apples");
                 store.perform(TarvikAction::Append{"items", {{"item", S::state("draft")}}}, std::nullopt, {});
             }},
            {"append to a new collection",
             [&] {
                 store.perform(TarvikAction::Append{"basket", {{"item", S::literal("pears")}}}, std::nullopt, {});
             }},
            {"delete", [&] { store.perform(TarvikAction::DeleteCurrent{"items"}, row(1), {}); }},
            {"changed outside, then a toggle",
             [&] {
                 // Row 0 is changed without an action, and then row 1 is toggled. The save has to
                 // contain both, although the action itself touched only row 1.
                 store.collections.mutate([](auto& rows) { rows["items"][0].fields["item"] = text("oat milk"); });
                 store.perform(toggle, row(1), {});
             }},
            {"assigned outside, then a save",
             [&] {
                 // Replaces all the collections at once: "basket" is gone and "items" has a single
                 // row without fields, so from here on only index 0 is valid.
                 store.collections = TarvikAppStore::Collections{{"items", {Record{tarvik::Uuid::random(), {}}}}};
                 store.save();
             }},
            {"state alone", [&] { store.perform(TarvikAction::ClearState{{"draft"}}, std::nullopt, {}); }},
            {"toggle after the assignment", [&] { store.perform(toggle, row(0), {}); }},
        };
        // The saved form is compared after each step, so a change that was missed shows up under
        // the name of the step that caused it.
        for (const auto& [name, step] : steps) {
            step();
            ASSERT_TRUE(saved(store)) << name;
            EXPECT_EQ(rowsIn(*saved(store)), rowsIn(store)) << name;
            EXPECT_EQ(saved(store)->at("state").at("draft"), tarvik::json::encode(store.state.peek().at("draft")))
                << name;
        }
        // One more change with no check in between, so the store is destroyed while this save may
        // still be waiting to be written.
        store.perform(toggle, row(0), {});
        last = rowsIn(store);
    }
    // Flushed only after the store is gone, so the pending write has to finish without it.
    tarvik::BackgroundSaver::shared().flush();
    const auto contents = tarvik::readFileIfPresent(tarvik::folders::userDefaults() / file);
    ASSERT_TRUE(contents);
    EXPECT_EQ(rowsIn(tarvik::json::parse(*contents).at("tarvik.app.Groceries")), last);
}

// Pairs each kind of source with the value it must give, including sources that point to a field,
// key, collection or current row that is not there.
TEST_F(AppStoreTest, ResolveReadsEverySourceAndMissingThingsGiveEmptyTextOrZero)
{
    TarvikAppStore store(groceries());
    // Adds eight rows, of which three count as set: true, 2 and "yes". The false flag, the text
    // "false", empty text, zero and the row without the field do not, which is the same rule the
    // toggle follows.
    store.collections.mutate([](TarvikAppStore::Collections& rows) {
        rows["flags"] = {};
        for (const TarvikValue& value : {TarvikValue::flag(true), TarvikValue::number(2), text("yes"),
                                         TarvikValue::flag(false), text("false"), text(""), TarvikValue::number(0)})
            rows["flags"].push_back({tarvik::Uuid::random(), {{"done", value}}});
        rows["flags"].push_back({tarvik::Uuid::random(), {}});
    });
    const Record current{tarvik::Uuid::random(), {{"item", text("milk")}}};
    const struct {
        TarvikSource source;
        std::optional<Record> record;
        TarvikValue value;
    } cases[] = {
        {S::literal("Hello"), {}, text("Hello")},
        {S::field("item"), current, text("milk")},
        {S::field("item"), {}, text("")},
        {S::field("price"), current, text("")},
        {S::state("filter"), {}, text("all")},
        {S::state("missing"), {}, text("")},
        {S::count("items"), {}, TarvikValue::number(3)},
        {S::count("nothing"), {}, TarvikValue::number(0)},
        {S::countWhere("flags", "done"), {}, TarvikValue::number(3)},
        {S::countWhere("nothing", "done"), {}, TarvikValue::number(0)},
    };
    for (const auto& resolved : cases)
        EXPECT_EQ(store.resolve(resolved.source, resolved.record), resolved.value)
            << tarvik::json::dump(tarvik::json::encode(resolved.source));

    // The count is resolved once and stored as a number, so the state keeps 3 as a value and not
    // as a link to the collection.
    store.perform(TarvikAction::SetState{"total", S::count("items")}, std::nullopt, {});
    EXPECT_EQ(store.state.peek().at("total"), TarvikValue::number(3));
    EXPECT_EQ(store.resolve(S::state("total"), std::nullopt).asText(), "3");
    // Without a current row a field gives empty text, and that is stored too, so the key exists
    // afterwards.
    store.perform(TarvikAction::SetState{"picked", S::field("item")}, std::nullopt, {});
    EXPECT_EQ(store.state.peek().at("picked"), text(""));
}

// Looks buttons up by label across the document. The first match in document order wins, going
// down into a container before moving to what follows it.
TEST_F(AppStoreTest, ActionForButtonSearchesScreensInOrderDepthFirstButNotHorizontalScrolls)
{
    // Each button navigates to a different screen name, so the action that comes back tells which
    // button was found.
    const auto button = [](std::string label, std::string screen) {
        return E(E::Button{std::move(label), TarvikAction::navigate(std::move(screen)), E::ButtonStyle::primary});
    };
    TarvikAppDocument document = groceries();
    // "Twice" appears three times: inside a row, directly after that row, and on the second
    // screen. The one in the row must win although it is nested deeper. "Hidden" exists only
    // inside the horizontal scroll, so it must not be found.
    document.screens = {
        TarvikScreenDoc(
            "home", "Home",
            E(E::Column{8,
                        {E(E::HScroll{8, {button("Hidden", "scroll")}}),
                         E(E::List{"items", E(E::Card{{button("Done", "in card in list")}}), ""}),
                         E(E::Row{4, {button("Twice", "first depth first")}}), button("Twice", "second")}})),
        TarvikScreenDoc("more", "More", E(E::Column{8, {button("Twice", "later screen"), button("Only", "more")}})),
    };
    const TarvikAppStore store(document);
    // The lower-case "done" shows that labels are matched with regard to case.
    const struct {
        const char* label;
        std::optional<std::string> screen;
    } cases[] = {
        {"Done", "in card in list"}, {"Twice", "first depth first"}, {"Only", "more"},
        {"Hidden", std::nullopt},    {"done", std::nullopt},
    };
    for (const auto& lookup : cases) {
        const auto found = store.action(lookup.label);
        EXPECT_EQ(found.has_value(), lookup.screen.has_value()) << lookup.label;
        // The action is compared only when one was both found and expected; a mismatch in presence
        // has already been reported by the check before.
        if (found && lookup.screen) {
            EXPECT_EQ(*found, TarvikAction::navigate(*lookup.screen)) << lookup.label;
        }
    }
}

} // namespace
} // namespace appStoreTests
