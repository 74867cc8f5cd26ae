/*
 * Exercises the exchange of shared collection rows between app stores and a backend from two
 * sides. One group of tests uses a hosted backend fixture and looks at what a share holds after
 * each change; the other points the client at a loopback server that gives chosen replies and
 * records requests. Work begun by a store comes back through the main queue, so a test starts it,
 * drains the queue until a condition holds and only then looks at rows. Direct calls to the sync
 * class need no queue, so they show the share itself apart from the state of a store.
 */
#include "HostedSupport/HostedClientFixture.hpp"
#include "Support/LoopbackServer.hpp"
#include "Support/ScopedEnvironment.hpp"
#include "Support/TarvikHome.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/MainQueue.hpp"
#include "TarvikPlatform/UserDefaults.hpp"
#include "TarvikUI/AppRuntime/AppStore.hpp"
#include "TarvikUI/AppRuntime/SharedCollectionSync.hpp"

#include <gtest/gtest.h>

namespace tarvik::testing {
namespace {

using Record = TarvikAppStore::Record;
// Has to be shaped like a UUID: with an ordinary word as share id a store sends no request, as the
// guessable id case below checks.
constexpr const char* shareID = "0B1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";

// Each call builds a new document, so two stores made from it have only the share id in common and
// both begin with the same seed row.
TarvikAppDocument groceries(std::optional<std::string> share = shareID)
{
    TarvikAppDocument document;
    document.name = "Groceries";
    document.collections = {{"items",
                             {{"item", "text"}},
                             std::vector<TarvikRecordRow>{{{"item", TarvikValue::text("seed")}}},
                             true,
                             std::move(share)}};
    document.initialState = {{"draft", TarvikValue::text("")}};
    return document;
}

TarvikAction append(const std::string& item)
{
    return TarvikAction::Append{"items", {{"item", TarvikSource::literal(item)}}};
}

// The plus sign marks that a `done` field is present, whatever its value. A row toggled on and off
// again still holds `done` as false and would show as "apples+".
std::vector<std::string> items(const TarvikAppStore& store)
{
    std::vector<std::string> shown;
    for (const Record& row : store.collections.peek().at("items"))
        shown.push_back(row.fields.at("item").asText() + (row.fields.contains("done") ? "+" : ""));
    return shown;
}

// The item must be in the store, because the search result is dereferenced directly. The reference
// points into the store's own rows and is good only until they change; handing it to `perform`
// copies the row into an optional first, so the action may alter or delete the original.
const Record& rowOf(const TarvikAppStore& store, const std::string& item)
{
    const auto& rows = store.collections.peek().at("items");
    return *std::find_if(rows.begin(), rows.end(),
                         [&](const Record& row) { return row.fields.at("item").asText() == item; });
}

// Runs what the workers hand back until `done` holds or nothing more arrives for a long while.
bool settle(MainQueue& queue, const std::function<bool()>& done)
{
    // The condition is tested before each wait, so one that already holds returns without touching
    // the queue. The round limit ends the loop even when other work keeps arriving.
    for (int round = 0; round < 1000 && !done(); ++round)
        queue.waitAndDrain(std::chrono::seconds(10));
    // Asked again here because the loop can also end by running out of rounds.
    return done();
}

class SharedCollectionTest : public HostedClientFixture {
protected:
    // The callback writes to a local variable, so the helper drains the queue until it has run
    // instead of returning straight after the call.
    void pull(TarvikAppStore& store)
    {
        bool finished = false;
        store.pullSharedCollections([&] { finished = true; });
        ASSERT_TRUE(settle(queue, [&] { return finished; }));
    }
    // Performing an action only begins a push. Tests call this before they read the share, which
    // could otherwise lag behind the store.
    void pushed(const TarvikAppStore& store)
    {
        ASSERT_TRUE(settle(queue, [&] { return !store.isPushing(); }));
    }
    // An append needs no record; toggling and deleting act on the row passed as `record`.
    void perform(TarvikAppStore& store, const TarvikAction& action, const std::optional<Record>& record = {})
    {
        store.perform(action, record, {});
    }

    // Belongs to the fixture, so it outlives the stores, which are locals of the test bodies and
    // are built on it.
    MainQueue queue;
};

// Works on the client alone, without a store, to pin down what the store tests rely on: field
// types survive the trip, deletion hides a row, and writing the same id again reuses that row.
TEST_F(SharedCollectionTest, TheClientWritesReadsAndSoftDeletesRowsOfOneShare)
{
    const auto milk = Uuid::random();
    const auto eggs = Uuid::random();
    TarvikSharedCollectionSync::upsert(
        shareID, milk,
        {{"item", TarvikValue::text("milk")}, {"count", TarvikValue::number(1)}, {"done", TarvikValue::flag(true)}});
    TarvikSharedCollectionSync::upsert(shareID, eggs, {{"item", TarvikValue::text("eggs")}});
    auto rows = TarvikSharedCollectionSync::pull(shareID);
    ASSERT_EQ(rows.size(), 2u);
    // Text, number and flag must come back as the same kinds of value, and milk comes first
    // because it was written first.
    EXPECT_EQ(rows[0], (TarvikSharedCollectionSync::PulledRow{milk.string(),
                                                              {{"item", TarvikValue::text("milk")},
                                                               {"count", TarvikValue::number(1)},
                                                               {"done", TarvikValue::flag(true)}}}));

    TarvikSharedCollectionSync::softDelete(shareID, milk);
    rows = TarvikSharedCollectionSync::pull(shareID);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rowID, eggs.string());
    // Same id as the deleted row, so the share goes from one visible row to two; eggs was not
    // affected.
    TarvikSharedCollectionSync::upsert(shareID, milk, {{"item", TarvikValue::text("oat milk")}});
    EXPECT_EQ(TarvikSharedCollectionSync::pull(shareID).size(), 2u) << "an upsert brings it back";
    EXPECT_TRUE(TarvikSharedCollectionSync::pull("6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F").empty());
}

// The backend answers three rows a page here.
class PagedSharedCollectionTest : public SharedCollectionTest {
protected:
    // Set in the constructor because the option has to be in place before googletest runs the
    // fixture's `SetUp`.
    PagedSharedCollectionTest()
    {
        configureBackend = [](backend::BackendOptions& options) { options.tables.page.rows = 3; };
    }
};

// Seven rows less one deleted leaves six, exactly two full pages of three. The pull has to find
// the end although its last page is not short, and must neither repeat nor skip a row at the page
// boundary. Row ids are random, so matching the order of `added` cannot come from sorting by id.
TEST_F(PagedSharedCollectionTest, APullFollowsThePagesToTheLastRowInTheOrderRowsWereAdded)
{
    std::vector<std::string> added;
    for (int index = 0; index < 7; ++index) {
        const auto id = Uuid::random();
        TarvikSharedCollectionSync::upsert(shareID, id, {{"item", TarvikValue::text(std::to_string(index))}});
        added.push_back(id.string());
    }
    // Parsing yields an optional, dereferenced below; the text came from a valid id, so it holds a
    // value.
    const auto doomed = Uuid::parse(added[4]);
    TarvikSharedCollectionSync::softDelete(shareID, *doomed);
    added.erase(added.begin() + 4);
    std::vector<std::string> pulled;
    for (const auto& row : TarvikSharedCollectionSync::pull(shareID))
        pulled.push_back(row.rowID);
    EXPECT_EQ(pulled, added);
}

TEST_F(SharedCollectionTest, StoresOnOneShareSeeEachOthersRowsAndChangeThemInPlace)
{
    // The differing names keep the saved state of the two stores apart, so rows can pass between
    // them only by way of the share.
    TarvikAppStore ada(groceries(), "tarvik.app.ada", queue);
    TarvikAppStore bob(groceries(), "tarvik.app.bob", queue);
    pull(ada);
    EXPECT_EQ(items(ada), std::vector<std::string>{"seed"}) << "an empty share leaves the seed rows";

    // Made at once: the share takes them in the order they were made.
    perform(ada, append("apples"));
    // Comes while the push of apples may still be under way, so the order Bob sees later depends
    // on pushes of one collection going out one after the other.
    perform(ada, append("pears"));
    pushed(ada);
    EXPECT_EQ(TarvikSharedCollectionSync::pull(shareID).size(), 2u) << "seed rows are not pushed";
    // Here the share has rows, so Bob's seed row gives way to them, whereas Ada kept hers when the
    // share was empty.
    pull(bob);
    EXPECT_EQ(items(bob), (std::vector<std::string>{"apples", "pears"}));
    EXPECT_EQ(rowOf(bob, "apples").id, rowOf(ada, "apples").id) << "a pulled row keeps the share's row id";

    // Bob acts on a row he pulled. Since it carries the share's id, his change updates Ada's row.
    perform(bob, TarvikAction::ToggleField{"items", "done"}, rowOf(bob, "apples"));
    // Toggled, then deleted before either change reached the share: the deletion lands last.
    perform(bob, TarvikAction::ToggleField{"items", "done"}, rowOf(bob, "pears"));
    perform(bob, TarvikAction::DeleteCurrent{"items"}, rowOf(bob, "pears"));
    pushed(bob);
    // Read past both stores, so the count shows what really reached the share.
    const auto shared = TarvikSharedCollectionSync::pull(shareID);
    ASSERT_EQ(shared.size(), 1u) << "the toggled row is updated, not copied, and the deleted one is gone";
    EXPECT_EQ(shared[0].rowID, rowOf(ada, "apples").id.string());

    pull(bob);
    EXPECT_EQ(items(bob), std::vector<std::string>{"apples+"}) << "a deleted pulled row stays deleted";
    // Until this pull Ada still has the seed row, an untoggled apples and pears. One pull has to
    // drop two of them and bring in the changed third.
    pull(ada);
    EXPECT_EQ(items(ada), std::vector<std::string>{"apples+"});
    // Looks up the state under the name the store was created with, in the suite derived from that
    // same name.
    const auto saved = UserDefaults::suite(TarvikAppStore::suiteName("tarvik.app.ada"))->value("tarvik.app.ada");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at("collections").at("items").size(), 1u) << "a pull that brings rows saves them";
}

// Covers the merge of a late answer with newer local state: a row added meanwhile stays although
// the answer lacks it, a toggled row keeps its toggle, and a deleted row does not return.
TEST_F(SharedCollectionTest, ChangesMadeWhileAPullWaitsSurviveIt)
{
    TarvikAppStore ada(groceries(), "tarvik.app.ada", queue);
    perform(ada, append("apples"));
    perform(ada, append("pears"));
    pushed(ada);
    TarvikAppStore bob(groceries(), "tarvik.app.bob", queue);
    pull(bob);

    // Calls the store directly because the `pull` helper would drain the queue and leave no gap in
    // which to make changes.
    bool finished = false;
    bob.pullSharedCollections([&] { finished = true; });
    // The pull's answer is handed back only when the queue runs, so these come first.
    perform(bob, append("figs"));
    perform(bob, TarvikAction::ToggleField{"items", "done"}, rowOf(bob, "pears"));
    perform(bob, TarvikAction::DeleteCurrent{"items"}, rowOf(bob, "apples"));
    // Both conditions are needed, since the pull finishing says nothing about the three pushes
    // still on their way.
    ASSERT_TRUE(settle(queue, [&] { return finished && !bob.isPushing(); }));
    EXPECT_EQ(items(bob), (std::vector<std::string>{"pears+", "figs"}));

    // A second pull takes the share's state with no local change pending, so the same list now has
    // to come from the share.
    pull(bob);
    EXPECT_EQ(items(bob), (std::vector<std::string>{"pears+", "figs"})) << "the pushes reached the share";
}

// The backend's address pointed at a recording server, with or without a publishable key.
class SharedCollectionRequestTest : public ::testing::Test {
protected:
    // Drops the previous guard before making the next, so two guards for the same variable never
    // overlap. Passing nothing stands for a client without a key.
    void useKey(std::optional<std::string> key)
    {
        m_key.reset();
        m_key.emplace("TARVIK_BACKEND_KEY", std::move(key));
    }
    std::vector<LoopbackRequest> requests() const { return server.requests(); }

    TarvikHome home;
    LoopbackServer server;
    // Declared after `server` because members are initialised in that order and the address comes
    // from the server.
    ScopedEnvironment address{"TARVIK_BACKEND_URL", server.url("")};
    MainQueue queue;

private:
    // Optional so that a test can set the key when it likes, and change it between cases.
    std::optional<ScopedEnvironment> m_key;
};

// Each case breaks one condition for talking to the backend and leaves the other intact. The store
// must still run its callbacks and apply its actions, so a misconfigured share behaves like a
// plain local collection.
TEST_F(SharedCollectionRequestTest, AGuessableShareIDOrNoKeyMakesNoRequest)
{
    const struct {
        const char* name;
        std::optional<std::string> share;
        std::optional<std::string> key;
    } cases[] = {
        {"a guessable share id", "family-groceries", "publishable"},
        {"an empty share id", "", "publishable"},
        {"no publishable key", shareID, std::nullopt},
    };
    for (const auto& attempt : cases) {
        TarvikHome own;
        useKey(attempt.key);
        TarvikAppStore store(groceries(attempt.share), std::nullopt, queue);
        bool finished = false;
        store.pullSharedCollections([&] { finished = true; });
        // The completion callback has to run even when there was nothing to ask, or a caller
        // waiting for it would hang.
        EXPECT_TRUE(settle(queue, [&] { return finished; })) << attempt.name;
        store.perform(append("apples"), std::nullopt, {});
        store.perform(TarvikAction::ToggleField{"items", "done"}, rowOf(store, "apples"), {});
        // Deletes the seed row, so the single row expected below shows that append, toggle and
        // delete all took effect locally.
        store.perform(TarvikAction::DeleteCurrent{"items"}, rowOf(store, "seed"), {});
        EXPECT_TRUE(settle(queue, [&] { return !store.isPushing(); })) << attempt.name;
        EXPECT_EQ(items(store), std::vector<std::string>{"apples+"}) << attempt.name << ": the app runs locally";
    }
    // Looked at after the loop, so it covers the pulls and pushes of all three cases.
    EXPECT_TRUE(requests().empty());
}

TEST_F(SharedCollectionRequestTest, AFailedPullLeavesItsRowsAndTheNextCollectionIsStillPulled)
{
    useKey("publishable");
    constexpr const char* secondShare = "6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F";
    // Picks the reply by the share id in the request's address: the first share gets a body that
    // is not JSON, the second a readable row with an unusable id.
    server.handle("/rest/v1/collection_rows", [&](const LoopbackRequest& request) {
        if (request.target.find(shareID) != std::string::npos)
            return LoopbackReply{.body = "<html>"};
        return LoopbackReply{.body = R"([{"row_id":"not a uuid","fields":{"item":"from the share"}}])"};
    });
    TarvikAppDocument document = groceries();
    // Listed after the failing collection, so it is pulled only if the store carries on past the
    // failure.
    document.collections.push_back(
        {"other", {}, std::vector<TarvikRecordRow>{{{"item", TarvikValue::text("local")}}}, true, secondShare});
    TarvikAppStore store(document, std::nullopt, queue);
    bool finished = false;
    store.pullSharedCollections([&] { finished = true; });
    ASSERT_TRUE(settle(queue, [&] { return finished; }));
    EXPECT_EQ(items(store), std::vector<std::string>{"seed"});
    // The pulled row has replaced the local one, which shows that an odd row id does not cost the
    // row its fields.
    const auto& other = store.collections.peek().at("other");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].fields.at("item"), TarvikValue::text("from the share"));
    EXPECT_FALSE(other[0].id.isNil()) << "a row id that is no UUID gives the row a fresh one";
    // One request for each collection: the failed pull is not repeated, and neither store row is
    // pushed.
    EXPECT_EQ(requests().size(), 2u);
}

// A backend that claims a billion rows and names whatever range it is asked for, but gives fewer:
// followed, every page would ask for the next one until the pull's byte bound, millions of requests.
TEST_F(SharedCollectionRequestTest, APageWithFewerRowsThanItsRangeNamesIsTheLastOneAsked)
{
    // The server's claimed total never runs out, so only the comparison of rows received with rows
    // named can end the pull. Both cases fall short: none of one, and one of ten.
    useKey("publishable");
    const struct {
        const char* name;
        int rowsNamed;
        const char* body;
        std::size_t rowsPulled;
    } cases[] = {
        {"an empty page", 1, "[]", 0},
        {"one row of ten", 10, R"([{"row_id":"a","fields":{"item":"apples"}}])", 1},
    };
    for (const auto& attempt : cases) {
        // The server keeps the requests of earlier cases, so the count is taken as a difference.
        const std::size_t before = requests().size();
        server.handle("/rest/v1/collection_rows", [&](const LoopbackRequest& request) {
            // A request without an offset is the first page and starts at row 0; the 7 skips the
            // text "offset=" itself.
            const auto offsetAt = request.target.find("offset=");
            const std::size_t first = offsetAt == std::string::npos ? 0
                                                                    : std::stoul(request.target.substr(offsetAt + 7));
            // With ten rows named and no offset this gives "0-9", followed by the total, while the
            // body holds a single row.
            const std::string range = std::to_string(first) + "-" + std::to_string(first + attempt.rowsNamed - 1);
            return LoopbackReply{.headers = {{"Content-Range", range + "/1000000000"}}, .body = attempt.body};
        });
        EXPECT_EQ(TarvikSharedCollectionSync::pull(shareID).size(), attempt.rowsPulled) << attempt.name;
        EXPECT_EQ(requests().size(), before + 1) << attempt.name;
    }
}

// Five changes end up as three requests. What is sent for a waiting row is its state after the
// last change, so intermediate states never reach the share.
TEST_F(SharedCollectionRequestTest, PushesOfACollectionWaitForTheOneBeingSentAndKeepEachRowsLatestChange)
{
    useKey("publishable");
    server.reply("/rest/v1/collection_rows", {.status = 201});
    TarvikAppStore store(groceries(), std::nullopt, queue);
    // All made before the first push's answer is handed back: the first is sent, the rest wait.
    store.perform(append("apples"), std::nullopt, {});
    store.perform(append("pears"), std::nullopt, {});
    store.perform(TarvikAction::ToggleField{"items", "done"}, rowOf(store, "apples"), {});
    // Turns `done` back to false without removing the field, which is why the expected entry is
    // "apples-" and not "apples".
    store.perform(TarvikAction::ToggleField{"items", "done"}, rowOf(store, "apples"), {});
    store.perform(TarvikAction::DeleteCurrent{"items"}, rowOf(store, "pears"), {});
    ASSERT_TRUE(settle(queue, [&] { return !store.isPushing(); }));

    std::vector<std::string> sent;
    // Requests are reduced to short words in the order they arrived. A PATCH is a soft deletion
    // and carries no fields, so it is handled before the body is read; a missing `done` adds no
    // sign.
    for (const auto& request : requests()) {
        if (request.method == "PATCH") {
            sent.push_back("delete");
            continue;
        }
        const auto fields = json::parse(request.body).at("fields");
        sent.push_back(fields.at("item").get<std::string>() +
                       (fields.contains("done") ? (fields.at("done").get<bool>() ? "+" : "-") : ""));
    }
    // The two toggles of apples waited together and went as the later one; pears' append was
    // overtaken by its deletion while it waited.
    EXPECT_EQ(sent, (std::vector<std::string>{"apples", "apples-", "delete"}));
}

TEST_F(SharedCollectionRequestTest, RequestsCarryThePublishableKeyAndNameOneShareAndRow)
{
    useKey("publishable");
    server.reply("/rest/v1/collection_rows", {.status = 201});
    const auto row = Uuid::random();
    // The characters & and = have meaning in a query string; in the JSON body they have to arrive
    // unchanged.
    TarvikSharedCollectionSync::upsert(shareID, row, {{"item", TarvikValue::text("a&b=c")}});
    TarvikSharedCollectionSync::softDelete(shareID, row);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("apikey"), "publishable");
        EXPECT_EQ(request.header("authorization"), "Bearer publishable");
        EXPECT_EQ(request.header("content-type"), "application/json");
    }
    EXPECT_EQ(sent[0].method, "POST");
    // Asking for duplicates to be merged is what lets one POST either create a row or overwrite
    // it.
    EXPECT_EQ(sent[0].header("prefer"), "resolution=merge-duplicates,return=minimal");
    const auto written = json::parse(sent[0].body);
    EXPECT_EQ(written.at("row_id"), row.string());
    EXPECT_EQ(written.at("fields"), json::Value({{"item", "a&b=c"}}));
    EXPECT_EQ(written.at("deleted"), false);
    // Twenty characters is the length of YYYY-MM-DDTHH:MM:SSZ: ten for the date, eight for the
    // time, and the T and Z.
    EXPECT_EQ(written.at("updated_at").get<std::string>().size(), 20u) << "ISO 8601 in UTC, whole seconds";
    EXPECT_EQ(sent[1].method, "PATCH");
    // Filters on both share and row, so the update is limited to one row of one share.
    EXPECT_EQ(sent[1].target,
              std::string("/rest/v1/collection_rows?share_id=eq.") + shareID + "&row_id=eq." + row.string());
    // A deletion leaves the row's `fields` out of the body, so it does not overwrite them.
    EXPECT_EQ(json::parse(sent[1].body).size(), 2u) << "only deleted and updated_at";
}

TEST_F(SharedCollectionRequestTest, PulledAnswersAreReadWithinBounds)
{
    useKey("publishable");
    std::string many = "[";
    // The comparison includes the limit, so this builds one row more than a pull may return. A
    // comma goes before each row but the first.
    for (std::size_t index = 0; index <= TarvikSharedCollectionSync::maxPullRows; ++index)
        many += std::string(index ? "," : "") + R"({"row_id":"x","fields":{}})";
    many += "]";
    // Separates answers that count as no rows from those that make the pull throw. A refusal
    // yields zero rows even though its body holds one. Of the three entries tested for fields,
    // null and missing ones are skipped, while the one that lacks only a row id is kept. The
    // oversized body is nine MiB of spaces inside an otherwise valid empty array, so its size
    // alone is what fails.
    const struct {
        const char* name;
        LoopbackReply reply;
        std::optional<std::size_t> rows; // nothing: the pull fails
    } cases[] = {
        {"a refusal", {.status = 401, .body = R"([{"row_id":"x","fields":{}}])"}, 0},
        {"not JSON", {.body = "<html>"}, std::nullopt},
        {"not an array", {.body = R"({"fields":{}})"}, 0},
        {"rows without fields", {.body = R"([{"row_id":"x","fields":null},{"row_id":"y"},{"fields":{"a":[1]}}])"}, 1},
        {"more than ten thousand rows", {.body = many}, TarvikSharedCollectionSync::maxPullRows},
        {"more than 8 MiB", {.body = "[" + std::string(9 << 20, ' ') + "]"}, std::nullopt},
    };
    for (const auto& answer : cases) {
        server.reply("/rest/v1/collection_rows", answer.reply);
        // Either branch checks the expectation: a normal return needs a row count, and an
        // exception needs the count to be absent.
        try {
            const auto rows = TarvikSharedCollectionSync::pull(shareID);
            ASSERT_TRUE(answer.rows) << answer.name << ": should have failed";
            EXPECT_EQ(rows.size(), *answer.rows) << answer.name;
        } catch (const std::exception& failure) {
            EXPECT_FALSE(answer.rows) << answer.name << ": " << failure.what();
        }
    }
    // The first request of a pull names no offset; the comma between the selected columns is
    // percent-encoded.
    const auto query = requests().front().target;
    EXPECT_EQ(query, std::string("/rest/v1/collection_rows?share_id=eq.") + shareID +
                         "&deleted=eq.false&select=row_id%2Cfields");
    server.reply("/rest/v1/collection_rows", {.body = R"([{"row_id":"x","fields":{"a":[1],"b":null}}])"});
    // Values that are neither text, number nor flag are not dropped but kept as their JSON text,
    // so [1] becomes the text "[1]".
    EXPECT_EQ(TarvikSharedCollectionSync::pull(shareID)[0].fields,
              (TarvikRecordRow{{"a", TarvikValue::text("[1]")}, {"b", TarvikValue::text("null")}}));
}

} // namespace
} // namespace tarvik::testing
