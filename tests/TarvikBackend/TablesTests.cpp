/*
 * Checks over HTTP how the backend's REST table endpoints store, filter, page, change and delete
 * rows, and that one account's requests leave another's rows alone. The base fixture starts a
 * server and signs in two accounts; its helpers write a chat through POST and read chats back
 * through GET, so tests judge a write by what a later read returns. A derived fixture adds a fixed
 * set of seeded chats, whose titles, dates and flags the expected lists in the query tests are
 * worked out from. Tests that need smaller limits drop the running server and start another before
 * writing, and go on using the tokens from set-up.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikBackend/Wallets.hpp"
#include "TarvikPlatform/Process.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace tarvik::testing {
namespace {

// The same id in two spellings. Tests send the upper-case form and expect the lower-case one back,
// which pins that ids are brought to one case before they are stored or compared.
constexpr const char* chatID = "1B4E28BA-2FA1-11D2-883F-0016D3CCA427";
constexpr const char* chatIDLower = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";

// Builds a complete row as a client would send it, without an owner. The text in updated goes in
// unchecked, so an empty string stays an empty string and a caller who wants null has to overwrite
// the field.
json::Value chatRow(const std::string& id, const std::string& title, const std::string& updated)
{
    return {{"id", id},           {"title", title},        {"time_label", "now"},
            {"is_pinned", false}, {"platform", "ios"},     {"updated_at", updated},
            {"tool", nullptr},    {"transcript", nullptr}, {"document", nullptr}};
}

// Works on its own copy, so the caller's list keeps its order. The order is by byte: digits, then
// capitals, then small letters, which gives "50% off_sale", "Alpha", "Gamma, delta", "alphabet".
// Expected lists compared with the result must be written in that order.
std::vector<std::string> sorted(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    return values;
}

class TablesTest : public BackendFixture {
protected:
    // The server has to be running before signIn, which needs it to obtain the tokens.
    void SetUp() override
    {
        start();
        ada = signIn("ada@example.org");
        bob = signIn("bob@example.org");
    }

    // Sends the row in a one-element array and asks for duplicates to be merged, so pushing an id
    // the account already has changes that row instead of failing with 409. The response is
    // returned unchecked because several tests expect a refusal.
    http::Response push(const SignedIn& who, const json::Value& row)
    {
        return call("POST", "/rest/v1/chats", json::dump(json::Value::array({row})), who.access,
                    {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
    // A query passed in replaces the default whole, including its order, so callers who care about
    // order must ask for it again. The status is checked with EXPECT because ASSERT can't be used
    // in a function that returns a value; after a failed status the body is still parsed.
    json::Value pull(const SignedIn& who, const std::string& query = "?select=*&order=updated_at.desc")
    {
        const auto answer = call("GET", "/rest/v1/chats" + query, {}, who.access);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }

    // The tokens and user ids from set-up. They stay in use after a test restarts the server, so
    // those tests also depend on sessions outliving the server object.
    SignedIn ada;
    SignedIn bob;
};

TEST_F(TablesTest, ChatsArePushedMergedPulledNewestFirstAndDeleted)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "first", "2025-03-01T10:00:00Z")).status, 201);
    ASSERT_EQ(push(ada, chatRow("00000000-0000-4000-8000-000000000001", "older", "2025-02-01T10:00:00Z")).status, 201);
    // The first id again in its other spelling, so this merges into the first row: three pushes
    // leave two rows, and the later date puts the renamed one first.
    ASSERT_EQ(push(ada, chatRow(chatIDLower, "renamed", "2025-03-02T10:00:00Z")).status, 201);

    const json::Value rows = pull(ada);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("id"), chatIDLower);
    EXPECT_EQ(rows[0].at("title"), "renamed");
    EXPECT_EQ(rows[0].at("is_pinned"), false);
    EXPECT_TRUE(rows[0].at("transcript").is_null());
    EXPECT_EQ(rows[1].at("title"), "older");
    EXPECT_FALSE(rows[0].contains("user_id")) << "no owner column is exposed";

    const auto removed = call("DELETE", "/rest/v1/chats?id=eq." + std::string(chatIDLower), {}, ada.access,
                              {{"Prefer", "return=minimal"}});
    // With return=minimal a delete answers 204; the count that follows shows that one of the two
    // rows went.
    EXPECT_EQ(removed.status, 204);
    EXPECT_EQ(pull(ada).size(), 1u);
}

TEST_F(TablesTest, AnInsertWithoutMergeDoesNotOverwrite)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "first", "2025-03-01T10:00:00Z")).status, 201);
    // Sent without a Prefer header, so nothing asks for a merge and the taken id is a conflict.
    // The body is a bare object, the other form a POST accepts besides an array.
    const auto again = call("POST", "/rest/v1/chats", json::dump(chatRow(chatID, "second", "2025-03-02T10:00:00Z")),
                            ada.access);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(pull(ada)[0].at("title"), "first");
}

TEST_F(TablesTest, NoUserReadsWritesOrDeletesAnotherUsersRows)
{
    ASSERT_EQ(push(ada, chatRow(chatID, "ada's", "2025-03-01T10:00:00Z")).status, 201);

    EXPECT_TRUE(pull(bob).empty());
    // Asking for the row by its exact id gives the same empty answer as listing: a foreign row
    // looks like one that does not exist.
    EXPECT_TRUE(pull(bob, "?select=*&id=eq." + std::string(chatIDLower)).empty());
    // Bob's upsert with Ada's id makes a row of Bob's own; Bob's delete by that id removes only it.
    ASSERT_EQ(push(bob, chatRow(chatID, "bob's", "2025-03-05T10:00:00Z")).status, 201);
    ASSERT_EQ(call("DELETE", "/rest/v1/chats?id=eq." + std::string(chatIDLower), {}, bob.access).status, 204);
    // A row naming an owner is refused rather than trusted.
    json::Value withOwner = chatRow(chatID, "bob's", "2025-03-05T10:00:00Z");
    // Merging is still requested here, so the 400 comes from the extra key and not from a
    // duplicate id.
    withOwner["user_id"] = ada.userID;
    EXPECT_EQ(push(bob, withOwner).status, 400);

    // Ada's title has survived Bob's upsert and his delete under the same id. Bob ends with
    // nothing: his own row was deleted and the one naming an owner was not stored.
    const json::Value adas = pull(ada);
    ASSERT_EQ(adas.size(), 1u);
    EXPECT_EQ(adas[0].at("title"), "ada's");
    EXPECT_TRUE(pull(bob).empty());
}

TEST_F(TablesTest, FiltersAndValuesCarryingSqlAreRefusedOrTakenAsText)
{
    // The title closes a quote and a bracket and then names a statement. It must be stored as
    // plain text, and the last line of the test reads it back character for character.
    ASSERT_EQ(push(ada, chatRow(chatID, "x'); DROP TABLE chats; --", "2025-03-01T10:00:00Z")).status, 201);
    // Each query breaks one part of the grammar: a column name in select, a column in order, a
    // direction, a filter on the owner column, an operator without a value, a limit that is not a
    // number, and a subquery. %3B is a semicolon and %20 a space.
    const char* refused[] = {
        "?select=id%3BDROP%20TABLE%20chats",
        "?select=*&order=updated_at%3BDELETE%20FROM%20chats",
        "?select=*&order=updated_at.sideways",
        "?select=*&user_id=eq.",
        "?select=*&title=like",
        "?select=*&limit=1%20OR%201=1",
        "?select=(SELECT%20email%20FROM%20users)",
    };
    for (const char* query : refused) {
        const auto answer = call("GET", std::string("/rest/v1/chats") + query, {}, ada.access);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_TRUE(json::parse(answer.body).contains("message")) << query;
    }
    // Decoded, the filter value is x' OR '1'='1. It is a valid comparison, so the answer is 200,
    // but as text it matches no title. Run as a condition it would be true for Ada's row too.
    EXPECT_TRUE(pull(bob, "?select=*&title=eq.x%27%20OR%20%271%27%3D%271").empty());
    const json::Value rows = pull(ada);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("title"), "x'); DROP TABLE chats; --");
}

TEST_F(TablesTest, ANewAccountHasFiftyCreditsAndCannotWriteItsWallet)
{
    const auto wallet = call("GET", "/rest/v1/wallets?select=credits&limit=1", {}, ada.access);
    ASSERT_EQ(wallet.status, 200);
    EXPECT_EQ(json::parse(wallet.body), json::parse(R"([{"credits":50}])"));
    // The balance is also sent as a response header, so a client can learn it without reading the
    // body.
    EXPECT_EQ(wallet.header("X-Tarvik-Credits"), "50");
    const auto entries = call(
        "GET", "/rest/v1/credit_entries?select=id,delta,reason,model,created_at&order=created_at.desc&limit=500", {},
        ada.access);
    // The opening 50 credits leave no ledger entry, so a new account's list is empty. The wallet
    // time test relies on this when it takes the first entry as the one its grant made.
    EXPECT_EQ(json::parse(entries.body), json::Value::array());

    // Three kinds of refusal: 403 for writing to a table that users may only read, 404 for a table
    // that is not offered at all, and 401 for a request without a token.
    EXPECT_EQ(call("POST", "/rest/v1/wallets", R"([{"credits": 100000}])", ada.access).status, 403);
    EXPECT_EQ(call("DELETE", "/rest/v1/credit_entries", {}, ada.access).status, 403);
    EXPECT_EQ(call("GET", "/rest/v1/users?select=*", {}, ada.access).status, 404);
    EXPECT_EQ(call("GET", "/rest/v1/chats?select=*", {}, "").status, 401);
}

TEST_F(TablesTest, AWalletKeepsTheTimeOfItsLastChange)
{
    // Asks the server afresh on each call, so it can be used before and after the change. If the
    // answer holds no row, at(0) throws and the test fails there.
    const auto wallet = [&] {
        const auto answer = call("GET", "/rest/v1/wallets?select=credits,topups,updated_at", {}, ada.access);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body).at(0);
    };
    const std::string opened = wallet().at("updated_at").get<std::string>();
    EXPECT_FALSE(opened.empty());

    // Time moves before the grant; otherwise the new updated_at could equal the opening one and
    // the last comparison would prove nothing.
    clock.advance(60);
    {
        // A second Store on the server's own database file makes the change outside HTTP, since
        // the endpoints refuse wallet writes. It gets the same clock as the fixture, so the 60
        // seconds count for it too, and the block ends its life before the server is asked again.
        backend::Store store(home / "backend" / "backend.sqlite3");
        ASSERT_TRUE(backend::Wallets(store, clock, 50).grant("ada@example.org", 7));
    }
    const json::Value granted = wallet();
    EXPECT_EQ(granted.at("topups"), 7);
    // The grant is the account's sole ledger entry, so index 0 is the right one without asking for
    // an order.
    const json::Value entry =
        json::parse(call("GET", "/rest/v1/credit_entries?select=created_at", {}, ada.access).body).at(0);
    EXPECT_EQ(granted.at("updated_at"), entry.at("created_at")) << "the change and its ledger entry share a time";
    EXPECT_NE(granted.at("updated_at").get<std::string>(), opened);

    // Unknown columns are still refused as the database interface refuses them.
    const auto unknown = call("GET", "/rest/v1/wallets?select=credits,updated", {}, ada.access);
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(json::parse(unknown.body).value("code", ""), "42703");
}

TEST_F(TablesTest, DeletingTheAccountRemovesItsRowsAndSessions)
{
    // Both accounts hold a chat under the same id. That is allowed, and it means a deletion going
    // by id alone would take Bob's row as well.
    ASSERT_EQ(push(ada, chatRow(chatID, "ada's", "2025-03-01T10:00:00Z")).status, 201);
    ASSERT_EQ(push(bob, chatRow(chatID, "bob's", "2025-03-01T10:00:00Z")).status, 201);

    ASSERT_EQ(call("POST", "/functions/v1/account", {}, ada.access).status, 200);
    // The access token was good for the request just before. It stops working with the account
    // rather than at its expiry, and so does the refresh token on the next line.
    EXPECT_EQ(call("GET", "/rest/v1/chats?select=*", {}, ada.access).status, 401);
    EXPECT_EQ(post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", ada.refresh}}).status, 400);
    EXPECT_EQ(pull(bob).size(), 1u);

    // The same address now opens a new account: no chats come back and the credits start at 50
    // again.
    const SignedIn again = signIn("ada@example.org");
    EXPECT_TRUE(pull(again).empty());
    EXPECT_EQ(call("GET", "/rest/v1/wallets?select=credits", {}, again.access).header("X-Tarvik-Credits"), "50");
}

TEST_F(TablesTest, AnAccountsChatsAreBoundedInRowsAndBytesAndEachRefusalNamesItsLimit)
{
    // The first server is destroyed before start makes the next one, so two servers don't hold the
    // same data at once.
    server.reset();
    start([](backend::BackendOptions& options) {
        // Small enough to reach with a few requests: two chats and 20480 bytes per account.
        options.tables.accountRows = 2;
        options.tables.accountBytes = 20 << 10;
    });
    // Builds chat number n with a predictable id, so later steps can name it again by number.
    // Without a size the transcript stays null.
    const auto chat = [](int number, std::size_t transcriptBytes = 0) {
        // The fixed part has 24 characters and the padded number 12, which makes 36 and leaves one
        // place for the terminating zero.
        char id[37];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", number);
        json::Value row = chatRow(id, "chat " + std::to_string(number), "2025-03-01T10:00:00Z");
        if (transcriptBytes > 0)
            row["transcript"] = std::string(transcriptBytes, 't');
        return row;
    };
    // Replaces the transcript rather than adding to it, so the size given is the new size and the
    // same helper can also shrink a chat.
    const auto grow = [&](int number, std::size_t transcriptBytes) {
        return call("PATCH", "/rest/v1/chats?id=eq." + chat(number).at("id").get<std::string>(),
                    json::dump({{"transcript", std::string(transcriptBytes, 't')}}), ada.access);
    };
    // Checks the wording as well as the status, because both limits answer 413 and only the
    // message tells a client which one it met.
    const auto refusedFor = [](const http::Response& answer, const std::string& limit) {
        EXPECT_EQ(answer.status, 413) << answer.body;
        EXPECT_NE(json::parse(answer.body).value("message", "").find(limit), std::string::npos) << answer.body;
    };
    ASSERT_EQ(push(ada, chat(1)).status, 201);
    // A transcript of 12288 bytes takes more than half of the byte limit but leaves the row limit
    // as the first one that chat 3 meets.
    ASSERT_EQ(push(ada, chat(2, 12 << 10)).status, 201);
    refusedFor(push(ada, chat(3)), "row limit");
    EXPECT_EQ(push(bob, chat(3)).status, 201) << "the bounds are each account's own";
    // 12288 bytes in chat 2 and 10240 in chat 1 make 22528, above 20480. Once chat 2 is cut to
    // 1024, the same request brings the transcripts to 11264 and passes.
    refusedFor(grow(1, 10 << 10), "byte limit");
    EXPECT_TRUE(pull(ada, "?id=eq." + chat(1).at("id").get<std::string>())[0].at("transcript").is_null())
        << "the refused change was undone";
    EXPECT_EQ(grow(2, 1 << 10).status, 204) << "a change that makes the account smaller passes";
    EXPECT_EQ(grow(1, 10 << 10).status, 204) << "and makes room";
    EXPECT_EQ(call("DELETE", "/rest/v1/chats?id=eq." + chat(2).at("id").get<std::string>(), {}, ada.access).status,
              204);
    // Deleting chat 2 leaves one row of the two allowed, so the chat refused earlier now fits.
    EXPECT_EQ(push(ada, chat(3)).status, 201) << "a removed chat gives its place back";
}

// One account posting large chats for as long as it likes, as the attacker did: before, every one
// was kept.
TEST_F(TablesTest, OneAccountFillingItsChatsStopsAtItsBytesOnDisk)
{
    server.reset();
    start([](backend::BackendOptions& options) { options.tables.accountBytes = 1 << 20; });
    const std::filesystem::path data = home / "backend";
    // Sums the regular files in the data folder and below it, so files the database keeps beside
    // its main one count too.
    const auto folderBytes = [&] {
        std::uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
            if (entry.is_regular_file())
                bytes += entry.file_size();
        }
        return bytes;
    };
    // Measured after the start, so what the server creates while opening is not counted against
    // the chats.
    const std::uintmax_t before = folderBytes();
    int stored = 0;
    for (int index = 0; index < 40; ++index) {
        // A new id each time; a repeated one would merge into an existing row and the account
        // would not grow.
        json::Value row = chatRow(Uuid::random().string(), "large", "2025-03-01T10:00:00Z");
        row["transcript"] = std::string(200 << 10, 't');
        const int status = push(ada, row).status;
        ASSERT_TRUE(status == 201 || status == 413) << status;
        // Adds one for a 201 and nothing for a 413.
        stored += status == 201;
    }
    // Five transcripts of 204800 bytes make 1024000, under the limit of 1048576. A sixth would
    // make 1228800, so it and the later ones are refused.
    EXPECT_EQ(stored, 5);
    // The allowance of 4 MiB leaves room for the database's own overhead, yet forty kept
    // transcripts would be 8192000 bytes and break it. The subtraction is unsigned: a folder that
    // had shrunk would give a huge number and fail.
    EXPECT_LT(folderBytes() - before, std::uintmax_t(4) << 20);
}

TEST_F(TablesTest, ChatsAreReadInBoundedPagesThatFollowedGiveEveryRowOnce)
{
    constexpr std::size_t pageBytes = 16 << 10;
    server.reset();
    // Caps an answer at 3 rows and 16384 bytes, whatever the client asks for.
    start([](backend::BackendOptions& options) { options.tables.page = {3, pageBytes}; });
    // Ties in the order asked for: only a fixed order among equals keeps pages from repeating or
    // missing rows.
    std::vector<std::string> ids;
    // Even numbers get the later date and odd ones the earlier, so the eight rows form two groups
    // of four equal dates, and pages of at most three rows have to cut through a group.
    for (int index = 0; index < 8; ++index) {
        json::Value row = chatRow(Uuid::random().string(), "chat", index % 2 ? "2025-03-01" : "2025-03-02");
        if (index < 3)
            row["transcript"] = std::string(6 << 10, 't');
        ASSERT_EQ(push(ada, row).status, 201);
        // Kept in lower case because that is how the server returns ids; the final comparison is
        // by exact text.
        ids.push_back(text::lowercased(row.at("id").get<std::string>()));
    }
    std::vector<std::string> read;
    std::size_t first = 0;
    // Stops once as many rows have come as were written. The bound of 20 pages keeps a server that
    // hands out too little from holding the test in the loop.
    for (int page = 0; page < 20 && read.size() < ids.size(); ++page) {
        // An open range such as "3-" leaves the end to the server, so its page limits decide how
        // much comes back.
        const auto answer = call("GET", "/rest/v1/chats?select=*&order=updated_at.desc", {}, ada.access,
                                 {{"Range", std::to_string(first) + "-"}, {"Prefer", "count=exact"}});
        ASSERT_TRUE(answer.status == 200 || answer.status == 206) << answer.body;
        EXPECT_LE(answer.body.size(), pageBytes);
        const json::Value rows = json::parse(answer.body);
        // An empty page must end the test here: rows.size() - 1 below would wrap round, and first
        // would not move on.
        ASSERT_FALSE(rows.empty());
        ASSERT_LE(rows.size(), 3u);
        // Both ends are inclusive and count from zero, so a first page of three rows answers
        // "0-2/8". The total is known because an exact count was asked for.
        EXPECT_EQ(answer.header("Content-Range"),
                  std::to_string(first) + "-" + std::to_string(first + rows.size() - 1) + "/8");
        for (const json::Value& row : rows)
            read.push_back(row.at("id").get<std::string>());
        // Moves on by the rows received, not by three, since a page may also be cut short by its
        // bytes.
        first += rows.size();
    }
    // The loop ends on a count alone, so a repeated row could hide a missing one. Comparing the
    // sorted ids catches both.
    EXPECT_EQ(sorted(read), sorted(ids));
}

// The query forms of the public protocol a generic client sends, on four chats of Ada's and one of
// Bob's that shares a title with hers.
class TableQueryTest : public TablesTest {
protected:
    // The ids end in letters so that their upper-case form is a different text; with digits alone
    // the case tests would prove nothing.
    static constexpr const char* alpha = "00000000-0000-4000-8000-00000000000a";
    static constexpr const char* alphabet = "00000000-0000-4000-8000-00000000000b";
    static constexpr const char* gamma = "00000000-0000-4000-8000-00000000000c";
    static constexpr const char* sale = "00000000-0000-4000-8000-00000000000d";
    static constexpr const char* bobs = "00000000-0000-4000-8000-0000000000bb";

    void SetUp() override
    {
        // Signs in both accounts; without it seed would have no token to write with.
        TablesTest::SetUp();
        // The chats are not written in date order and one has no date, so insertion order can't
        // pass for sorting. The titles bring a comma, a percent sign, an underscore and both
        // cases, for the quoting and pattern tests.
        seed(ada, alpha, "Alpha", true, "ios", "2025-01-03");
        seed(ada, alphabet, "alphabet", false, "android", nullptr);
        seed(ada, gamma, "Gamma, delta", false, "ios", "2025-01-01");
        seed(ada, sale, "50% off_sale", true, "web", "2025-01-02");
        seed(bob, bobs, "Alpha", true, "ios", "2025-01-04");
    }

    // A null updated stands for a JSON null. An ASSERT failing in here leaves only this helper, so
    // SetUp would go on to the next chat.
    void seed(const SignedIn& who, const char* id, const char* title, bool pinned, const char* platform,
              const char* updated)
    {
        // chatRow takes a string, which can't be made from a null pointer, so an empty one holds
        // the place until the field is set to null below.
        json::Value row = chatRow(id, title, updated ? updated : "");
        row["is_pinned"] = pinned;
        row["platform"] = platform;
        if (!updated)
            row["updated_at"] = nullptr;
        ASSERT_EQ(push(who, row).status, 201);
    }

    // "?name=value&…", every value percent-encoded as a client's URL builder does.
    static std::string query(const std::vector<std::pair<std::string, std::string>>& items)
    {
        // Names go in as they are and only values are encoded. limit 2 and offset 1 give
        // "?limit=2&offset=1"; no items give an empty string, which leaves the path bare.
        std::string text;
        for (const auto& [name, value] : items)
            text += (text.empty() ? "?" : "&") + name + "=" + http::escapePathSegment(value);
        return text;
    }

    http::Response get(const SignedIn& who, const std::vector<std::pair<std::string, std::string>>& items,
                       std::vector<http::Header> headers = {})
    {
        return call("GET", "/rest/v1/chats" + query(items), {}, who.access, std::move(headers));
    }

    // Keeps the order of the answer, so order tests can compare directly while filter tests sort
    // first. Each row must carry a title: a select without it makes at() throw.
    static std::vector<std::string> titles(const std::string& body)
    {
        std::vector<std::string> result;
        for (const json::Value& row : json::parse(body))
            result.push_back(row.at("title").get<std::string>());
        return result;
    }

    // Gives null unless exactly one row matches. Tests use this to show that a row is absent;
    // where one is expected, calling at() on the null throws and fails the test.
    json::Value row(const SignedIn& who, const char* id)
    {
        const json::Value rows = pull(who, "?id=eq." + std::string(id));
        return rows.size() == 1 ? rows[0] : json::Value();
    }
};

TEST_F(TableQueryTest, FiltersSelectTheUsersMatchingRows)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> filters;
        std::vector<std::string> expected;
    };
    const std::string alphaUpper = text::uppercased(alpha);
    // Either * or % is a wildcard, and a backslash makes _ or % literal, so like.*\_* finds only
    // "50% off_sale". like minds case and ilike does not. Comparing a null date is not a match,
    // which keeps "alphabet" out of gte. In the case joining not.like with not.and, each title has
    // a small "a", so the first part selects nothing; the second drops only "alphabet", the
    // unpinned chat without a date, and three remain.
    const Case cases[] = {
        {{{"title", "in.(Alpha,alphabet)"}}, {"Alpha", "alphabet"}},
        {{{"title", "in.(\"Gamma, delta\",\"50% off_sale\",nothing)"}}, {"50% off_sale", "Gamma, delta"}},
        {{{"title", "in.()"}}, {}},
        {{{"id", "in.(" + alphaUpper + ")"}}, {"Alpha"}},
        {{{"title", "not.eq.Alpha"}}, {"50% off_sale", "Gamma, delta", "alphabet"}},
        {{{"title", "not.in.(Alpha,alphabet)"}}, {"50% off_sale", "Gamma, delta"}},
        {{{"title", "neq.Alpha"}, {"is_pinned", "eq.false"}}, {"Gamma, delta", "alphabet"}},
        {{{"title", "like.Alpha*"}}, {"Alpha"}},
        {{{"title", "like.%pha%"}}, {"Alpha", "alphabet"}},
        {{{"title", "like.*\\_*"}}, {"50% off_sale"}},
        {{{"title", "like.50\\%*"}}, {"50% off_sale"}},
        {{{"title", "like.[*"}}, {}},
        {{{"title", "ilike.*PH*"}}, {"Alpha", "alphabet"}},
        {{{"title", "not.ilike.*a*"}}, {}},
        {{{"is_pinned", "is.true"}}, {"50% off_sale", "Alpha"}},
        {{{"updated_at", "is.null"}}, {"alphabet"}},
        {{{"updated_at", "not.is.null"}}, {"50% off_sale", "Alpha", "Gamma, delta"}},
        {{{"updated_at", "gte.2025-01-02"}}, {"50% off_sale", "Alpha"}},
        {{{"or", "(title.eq.Alpha,platform.eq.web)"}}, {"50% off_sale", "Alpha"}},
        {{{"or", "(title.eq.\"Gamma, delta\",title.eq.alphabet)"}}, {"Gamma, delta", "alphabet"}},
        {{{"or", "(title.in.(\"Gamma, delta\",Alpha),id.eq." + std::string(sale) + ")"}},
         {"50% off_sale", "Alpha", "Gamma, delta"}},
        {{{"not.or", "(is_pinned.is.true,platform.eq.android)"}}, {"Gamma, delta"}},
        {{{"and", "(is_pinned.is.true,or(platform.eq.web,platform.eq.android))"}}, {"50% off_sale"}},
        {{{"or", "(title.not.like.*a*,not.and(is_pinned.is.false,updated_at.is.null))"}},
         {"50% off_sale", "Alpha", "Gamma, delta"}},
        {{{"or", "(title.eq.Alpha,title.eq.alphabet)"}, {"is_pinned", "is.false"}}, {"alphabet"}},
    };
    for (const Case& test : cases) {
        const auto answer = get(ada, test.filters);
        ASSERT_EQ(answer.status, 200) << query(test.filters) << " " << answer.body;
        // Bob also has a chat called "Alpha". If his rows leaked in, the name would appear twice
        // and the lists would differ.
        EXPECT_EQ(sorted(titles(answer.body)), test.expected) << query(test.filters);
    }
}

TEST_F(TableQueryTest, AnAliasRenamesTheColumnInTheAnswerOfReadsAndWrites)
{
    // The new name comes before the colon and the column after it. The filter still uses the real
    // column.
    const auto read = get(ada, {{"select", "id,name:title"}, {"id", std::string("eq.") + alpha}});
    ASSERT_EQ(read.status, 200) << read.body;
    // Comparing the whole answer also shows that no column beyond the two selected is sent.
    EXPECT_EQ(json::parse(read.body), json::parse(R"([{"id":")" + std::string(alpha) + R"(","name":"Alpha"}])"));

    const auto removed = call("DELETE", "/rest/v1/chats?select=gone:title&id=eq." + std::string(gamma), {}, ada.access,
                              {{"Prefer", "return=representation"}});
    ASSERT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(json::parse(removed.body), json::parse(R"([{"gone":"Gamma, delta"}])"));
}

TEST_F(TableQueryTest, OrderPlacesNullsAsAskedAndByDefaultAsPostgresDoes)
{
    // Dates run Gamma, sale, Alpha, and "alphabet" has none. A null counts as larger than any
    // date, so it comes last going up and first going down unless nullsfirst or nullslast says
    // otherwise. In the last case true sorts above false, and titles break the ties by byte, which
    // puts "Gamma, delta" before "alphabet".
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"updated_at.asc", {"Gamma, delta", "50% off_sale", "Alpha", "alphabet"}},
        {"updated_at", {"Gamma, delta", "50% off_sale", "Alpha", "alphabet"}},
        {"updated_at.asc.nullsfirst", {"alphabet", "Gamma, delta", "50% off_sale", "Alpha"}},
        {"updated_at.desc", {"alphabet", "Alpha", "50% off_sale", "Gamma, delta"}},
        {"updated_at.desc.nullslast", {"Alpha", "50% off_sale", "Gamma, delta", "alphabet"}},
        {"is_pinned.desc,title.asc", {"50% off_sale", "Alpha", "Gamma, delta", "alphabet"}},
    };
    for (const auto& [order, expected] : cases) {
        // Only the title is selected, so ordering must also work on columns that are not in the
        // answer.
        const auto answer = get(ada, {{"select", "title"}, {"order", order}});
        ASSERT_EQ(answer.status, 200) << order << " " << answer.body;
        EXPECT_EQ(titles(answer.body), expected) << order;
    }
}

TEST_F(TableQueryTest, RangesAndCountsAnswerWithContentRange)
{
    struct Case {
        std::string method;
        std::vector<std::pair<std::string, std::string>> items;
        std::vector<http::Header> headers;
        int status;
        std::string contentRange;
        // Rows expected in the body; compared for GET answers that are not a 416.
        std::size_t rows;
    };
    // Ranges are inclusive and start at zero. Without an exact count the total is "*" and a part
    // still answers 200; with one, a part answers 206. Of four rows, a start at 4 is just past the
    // end and gives an empty 206, while a start at 9 is a 416. "3-1" ends before it starts and is
    // refused even without a count. "bytes=0-1" is not a range of rows, so it is ignored and all
    // four come back.
    const Case cases[] = {
        {"GET", {}, {}, 200, "0-3/*", 4},
        {"GET", {}, {{"Range-Unit", "items"}, {"Range", "0-1"}}, 200, "0-1/*", 2},
        {"GET", {}, {{"Range", "0-1"}, {"Prefer", "count=exact"}}, 206, "0-1/4", 2},
        {"GET", {}, {{"Range", "2-"}, {"Prefer", "count=exact"}}, 206, "2-3/4", 2},
        {"GET", {}, {{"Prefer", "count=exact"}}, 200, "0-3/4", 4},
        {"GET", {{"offset", "1"}, {"limit", "2"}}, {}, 200, "1-2/*", 2},
        {"GET", {{"limit", "0"}}, {}, 200, "*/*", 0},
        {"GET", {{"is_pinned", "is.true"}}, {{"Prefer", "count=exact"}}, 200, "0-1/2", 2},
        {"GET", {}, {{"Range", "4-9"}, {"Prefer", "count=exact"}}, 206, "*/4", 0},
        {"GET", {}, {{"Range", "9-12"}, {"Prefer", "count=exact"}}, 416, "*/4", 0},
        {"GET", {}, {{"Range", "3-1"}}, 416, "*/*", 0},
        {"GET", {}, {{"Range", "bytes=0-1"}}, 200, "0-3/*", 4},
        {"HEAD", {}, {{"Prefer", "count=exact"}}, 200, "0-3/4", 0},
    };
    for (const Case& test : cases) {
        // Several cases share a method and have no items, so the number of headers is added to
        // help tell them apart in a failure.
        const std::string label = test.method + query(test.items) + " " + std::to_string(test.headers.size());
        const auto answer = call(test.method, "/rest/v1/chats" + query(test.items), {}, ada.access, test.headers);
        EXPECT_EQ(answer.status, test.status) << label << " " << answer.body;
        EXPECT_EQ(answer.header("Content-Range"), test.contentRange) << label;
        if (test.status == 416) {
            // A refused range carries an error object instead of rows. A HEAD answer is not
            // parsed, since it has no body.
            EXPECT_EQ(json::parse(answer.body).at("code"), "PGRST103") << label;
        } else if (test.method == "GET") {
            EXPECT_EQ(json::parse(answer.body).size(), test.rows) << label;
        }
    }
}

TEST_F(TableQueryTest, ASingularAcceptAnswersOneObjectOrRefusesAndUndoesTheWrite)
{
    // Asks for a single object in place of an array, which commits the request to exactly one row.
    const http::Header object{"Accept", "application/vnd.pgrst.object+json"};
    const auto one = get(ada, {{"id", "eq." + std::string(alpha)}}, {object});
    ASSERT_EQ(one.status, 200) << one.body;
    EXPECT_EQ(json::parse(one.body).at("title"), "Alpha");

    // Both ways to miss one row: no title equals "nothing", and all four of Ada's contain a small
    // "a".
    for (const auto& [filter, rows] : {std::pair{"eq.nothing", 0}, {"like.*a*", 4}}) {
        const auto refused = get(ada, {{"title", filter}}, {object});
        EXPECT_EQ(refused.status, 406) << filter;
        const json::Value error = json::parse(refused.body);
        EXPECT_EQ(error.at("code"), "PGRST116");
        // A client's maybeSingle() reads a zero-row refusal as "no row" by these words.
        EXPECT_EQ(error.at("details"), "The result contains " + std::to_string(rows) + " rows");
    }

    // A write that would not touch exactly one row is undone.
    const auto update = call("PATCH", "/rest/v1/chats?is_pinned=eq.true", R"({"title": "changed"})", ada.access,
                             {object, {"Prefer", "return=representation"}});
    // Two of Ada's chats are pinned, so the update would touch two rows; the delete below meets
    // the two unpinned ones in the same way.
    EXPECT_EQ(update.status, 406);
    const auto removal = call("DELETE", "/rest/v1/chats?is_pinned=eq.false", {}, ada.access, {object});
    EXPECT_EQ(removal.status, 406);
    // The four seeded titles are still there, so neither write left a trace. The rows are turned
    // back into text because titles parses a body.
    EXPECT_EQ(sorted(titles(json::dump(pull(ada)))),
              (std::vector<std::string>{"50% off_sale", "Alpha", "Gamma, delta", "alphabet"}));

    const auto inserted = call("POST", "/rest/v1/chats?select=id,title",
                               json::dump(chatRow(chatID, "new", "2025-02-01")), ada.access,
                               {object, {"Prefer", "return=representation"}});
    ASSERT_EQ(inserted.status, 201) << inserted.body;
    // The answer is an object, holds just the selected columns and gives the id in lower case
    // although it was sent in capitals.
    EXPECT_EQ(json::parse(inserted.body),
              json::parse(R"({"id": ")" + std::string(chatIDLower) + R"(", "title": "new"})"));
}

TEST_F(TableQueryTest, UpdateChangesOnlyTheMatchedRowsOfTheUser)
{
    const auto minimal = call("PATCH", "/rest/v1/chats?id=eq." + std::string(alpha),
                              R"({"title": "Renamed", "is_pinned": false})", ada.access);
    // Without a Prefer header an update answers 204 and no rows, so the result is read back
    // separately.
    EXPECT_EQ(minimal.status, 204) << minimal.body;
    EXPECT_EQ(row(ada, alpha).at("title"), "Renamed");
    EXPECT_EQ(row(ada, alpha).at("is_pinned"), false);

    const auto represented = call("PATCH", "/rest/v1/chats?select=title,updated_at&platform=eq.ios",
                                  R"({"updated_at": null})", ada.access,
                                  {{"Prefer", "return=representation,count=exact"}});
    ASSERT_EQ(represented.status, 200) << represented.body;
    EXPECT_EQ(sorted(titles(represented.body)), (std::vector<std::string>{"Gamma, delta", "Renamed"}));
    // Two of Ada's chats are on ios, the renamed one and Gamma. Bob's chat is on ios as well and
    // would make the total 3 if it were counted.
    EXPECT_EQ(represented.header("Content-Range"), "0-1/2");

    // Bob's update by Ada's ids, or by a filter matching every row, changes only Bob's.
    EXPECT_EQ(call("PATCH", "/rest/v1/chats?or=(id.eq." + std::string(gamma) + ",title.neq.zzz)",
                   R"({"title": "bob was here"})", bob.access)
                  .status,
              204);
    EXPECT_EQ(row(ada, gamma).at("title"), "Gamma, delta");
    EXPECT_EQ(row(bob, bobs).at("title"), "bob was here");

    struct Refused {
        std::string path;
        std::string body;
        int status;
        std::string code;
    };
    // The code tells the kinds apart: unknown column, null where a value is required, wrong type,
    // malformed id, id already taken, a body that is not one object, and a limit on an update. The
    // platform case uses a free id but matches two chats, so the second would collide with the
    // first.
    const Refused refused[] = {
        {"?id=eq." + std::string(alpha), R"({"user_id": "someone"})", 400, "PGRST204"},
        {"?id=eq." + std::string(alpha), R"({"title": null})", 400, "23502"},
        {"?id=eq." + std::string(alpha), R"({"is_pinned": "yes"})", 400, "22P02"},
        {"?id=eq." + std::string(alpha), R"({"id": "not a uuid"})", 400, "22P02"},
        {"?id=eq." + std::string(alpha), R"({"id": ")" + std::string(gamma) + R"("})", 409, "23505"},
        {"?platform=eq.ios", R"({"id": ")" + std::string(chatID) + R"("})", 409, "23505"},
        {"?id=eq." + std::string(alpha), R"([{"title": "x"}])", 400, "PGRST102"},
        {"?id=eq." + std::string(alpha), "{", 400, "PGRST102"},
        {"?limit=1", R"({"title": "x"})", 400, "PGRST127"},
    };
    for (const Refused& test : refused) {
        const auto answer = call("PATCH", "/rest/v1/chats" + test.path, test.body, ada.access);
        EXPECT_EQ(answer.status, test.status) << test.body;
        EXPECT_EQ(json::parse(answer.body).value("code", ""), test.code) << test.body;
    }
    // Most of the refused updates aimed at this chat, so its title and id show that they changed
    // nothing.
    EXPECT_EQ(row(ada, alpha).at("title"), "Renamed");
    EXPECT_EQ(call("PATCH", "/rest/v1/wallets", R"({"credits": 100000})", ada.access).status, 403);

    // A chat's id may change to a free one.
    ASSERT_EQ(call("PATCH", "/rest/v1/chats?id=eq." + std::string(alpha), R"({"id": ")" + std::string(chatID) + R"("})",
                   ada.access)
                  .status,
              204);
    // Found under the lower-case spelling although capitals were sent. That the id was free also
    // shows the refused two-row change above left no row behind under it.
    EXPECT_EQ(row(ada, chatIDLower).at("title"), "Renamed");
}

TEST_F(TableQueryTest, InsertsAndUpsertsReturnWhatWasWrittenAndResolveDuplicatesAsAsked)
{
    struct Case {
        std::string prefer;
        std::string title;
        int status;
        std::vector<std::string> returned;
        // Alpha's title after the case has run. The cases share one database, so each starts from
        // what the one before it left.
        std::string alphaTitle;
    };
    // Each writes a new chat and Alpha again under a new title.
    const Case cases[] = {
        {"return=representation", "first", 409, {}, "Alpha"},
        {"resolution=merge-duplicates,return=representation", "second", 201, {"second", "second"}, "second"},
        {"resolution=ignore-duplicates", "third", 201, {}, "second"},
        {"resolution=ignore-duplicates, return=representation", "fourth", 201, {"fourth"}, "second"},
    };
    int fresh = 0;
    for (const Case& test : cases) {
        // Starting at 10 keeps the counter at two digits, so the last group has its 12 characters:
        // the first id ends in 100000000010.
        const std::string freshID = "00000000-0000-4000-8000-1000000000" + std::to_string(10 + fresh++);
        // Alpha's id is sent in capitals, so the duplicate must be recognised by its value and not
        // by its spelling.
        const json::Value rows = json::Value::array(
            {chatRow(freshID, test.title, "2025-03-01"), chatRow(text::uppercased(alpha), test.title, "2025-03-01")});
        const auto answer = call("POST", "/rest/v1/chats?select=title", json::dump(rows), ada.access,
                                 {{"Prefer", test.prefer}});
        EXPECT_EQ(answer.status, test.status) << test.prefer << " " << answer.body;
        // A merge returns both rows, but ignoring duplicates returns only the one really inserted,
        // so "fourth" comes back once. A 409 takes neither branch; the reads below judge it.
        if (test.prefer.find("representation") != std::string::npos && test.status == 201) {
            EXPECT_EQ(titles(answer.body), test.returned) << test.prefer;
        } else if (test.status == 201) {
            EXPECT_TRUE(answer.body.empty()) << test.prefer;
        }
        EXPECT_EQ(row(ada, alpha).at("title"), test.alphaTitle) << test.prefer;
        EXPECT_EQ(row(ada, freshID.c_str()).is_null(), test.status == 409) << "a refused batch writes nothing";
    }
    // Bob's chat has the title the cases were changing, but its own id, so it must still read
    // "Alpha".
    EXPECT_EQ(row(bob, bobs).at("title"), "Alpha");

    // The key list a client sends with an array limits the keys taken from each row.
    const auto listed = call("POST", "/rest/v1/chats?columns=%22id%22,%22title%22&on_conflict=id",
                             json::dump(json::Value::array({{{"id", chatID}, {"title", "listed"}, {"tool", "x"}}})),
                             ada.access, {{"Prefer", "return=representation,count=exact"}});
    ASSERT_EQ(listed.status, 201) << listed.body;
    // One row was written, so the range runs from 0 to 0 out of 1.
    EXPECT_EQ(listed.header("Content-Range"), "0-0/1");
    const json::Value written = json::parse(listed.body).at(0);
    EXPECT_EQ(written.at("title"), "listed");
    // The row did send "x" for tool, but tool is not in the column list, so the value is dropped
    // without an error.
    EXPECT_TRUE(written.at("tool").is_null());
    EXPECT_EQ(written.at("platform"), "ios") << "an absent column takes its default";

    // Naming the id as the conflict target was accepted above; the title is not, even though it is
    // a real column.
    EXPECT_EQ(call("POST", "/rest/v1/chats?on_conflict=title", json::dump(chatRow(chatID, "x", "")), ada.access,
                   {{"Prefer", "resolution=merge-duplicates"}})
                  .status,
              400);
    // The row itself has no owner; the column list alone names it.
    EXPECT_EQ(
        call("POST", "/rest/v1/chats?columns=id,user_id", json::dump(chatRow(chatID, "x", "")), ada.access).status,
        400);
}

TEST_F(TableQueryTest, ADeleteReturnsTheRemovedRowsWhenAsked)
{
    const auto answer = call("DELETE", "/rest/v1/chats?select=title&title=ilike.alpha*", {}, ada.access,
                             {{"Prefer", "return=representation"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(sorted(titles(answer.body)), (std::vector<std::string>{"Alpha", "alphabet"}));
    // Two of Ada's four chats began with "alpha" in either case. Bob's "Alpha" fits the pattern
    // too and must stay.
    EXPECT_EQ(pull(ada).size(), 2u);
    EXPECT_EQ(pull(bob).size(), 1u);
}

TEST_F(TableQueryTest, CraftedFiltersAreRefusedAndNeverReachOtherRowsOrTheStatement)
{
    // Each round wraps the text once more, first to and(title.eq.x,title.eq.y), until 40 groups
    // are nested. Every level is well formed, so it is the depth that gets it refused.
    std::string deep = "title.eq.x";
    for (int level = 0; level < 40; ++level)
        deep = "and(" + deep + ",title.eq.y)";
    // 300 plain conditions from title.eq.t0 to title.eq.t299, each valid alone: here the number is
    // refused rather than the nesting.
    std::string longOr;
    for (int index = 0; index < 300; ++index)
        longOr += (longOr.empty() ? "" : ",") + std::string("title.eq.t") + std::to_string(index);
    struct Case {
        std::vector<std::pair<std::string, std::string>> items;
        std::string code;
    };
    // The codes fall into groups: 42703 for a name that is no readable column, PGRST100 for text
    // that does not parse, and others for an operator or value that does not suit the column's
    // type. The owner column gets the same code as "nosuch", so the answer does not give away that
    // it exists.
    const Case cases[] = {
        {{{"or", "(user_id.eq." + bob.userID + ",title.eq.Alpha)"}}, "42703"},
        {{{"or", "(title;DROP TABLE chats;--.eq.1)"}}, "42703"},
        {{{"or", "(\"title\".eq.1)"}}, "42703"},
        {{{"and", "(title.eq.x,or(users.email.eq.x))"}}, "42703"},
        {{{"or", "(title.eq.x)) OR ((1=1"}}, "PGRST100"},
        {{{"or", "(title.eq.x) OR 1=1"}}, "PGRST100"},
        {{{"or", "title.eq.x"}}, "PGRST100"},
        {{{"or", "(title.eq.\"x)"}}, "PGRST100"},
        {{{"or", "()"}}, "PGRST100"},
        {{{"or", "(" + deep + ")"}}, "PGRST100"},
        {{{"or", "(" + longOr + ")"}}, "PGRST100"},
        {{{"title", "not.not.eq.x"}}, "PGRST100"},
        {{{"title", "not.not.not.in.(x)"}}, "PGRST100"},
        {{{"title", "eq"}}, "PGRST100"},
        {{{"title", "matches.x"}}, "PGRST100"},
        {{{"title", "in.x,y"}}, "PGRST100"},
        {{{"title", "in.(a,\"b)"}}, "PGRST100"},
        {{{"is_pinned", "is.maybe"}}, "PGRST100"},
        {{{"title", "is.true"}}, "42804"},
        {{{"is_pinned", "like.t*"}}, "42883"},
        {{{"is_pinned", "eq.1 OR 1=1"}}, "22P02"},
        {{{"nosuch", "eq.1"}}, "42703"},
        {{{"order", "title.desc.nullsmiddle"}}, "PGRST100"},
        {{{"order", "title.asc.desc"}}, "PGRST100"},
        {{{"offset", "-1"}}, "PGRST100"},
        {{{"select", "title,(SELECT 1)"}}, "42703"},
        {{{"select", "name:title::text"}}, "42703"},
        {{{"select", "name:user_id"}}, "42703"},
        {{{"select", ":title"}}, "42703"},
    };
    for (const Case& test : cases) {
        const auto answer = get(ada, test.items);
        EXPECT_GE(answer.status, 400) << query(test.items);
        const json::Value error = json::parse(answer.body);
        EXPECT_EQ(error.value("code", ""), test.code) << query(test.items) << " " << answer.body;
        // Clients read four fields from an error, so each refusal must have these three beside the
        // code, whatever its cause.
        EXPECT_TRUE(error.contains("message") && error.contains("details") && error.contains("hint"));
    }

    // Values carrying SQL are compared as text, inside lists, quotes and patterns alike.
    const std::vector<std::pair<std::string, std::string>> taken[] = {
        {{"title", "in.(\"x'); DELETE FROM chats; --\",y)"}},
        {{"or", "(title.eq.\"x') OR ('1'='1\",title.like.*' OR 1=1 --)"}},
        {{"title", "ilike.%' OR '1'='1"}},
    };
    // These parse, so they answer 200. The empty array shows that no title equals or matches the
    // text.
    for (const auto& items : taken) {
        const auto answer = get(ada, items);
        ASSERT_EQ(answer.status, 200) << query(items) << answer.body;
        EXPECT_EQ(json::parse(answer.body), json::Value::array()) << query(items);
    }

    // An "or" that matches everything still stays within the caller's rows.
    const auto everything = get(bob, {{"or", "(title.eq.Alpha,title.neq.Alpha,title.is.null)"}});
    EXPECT_EQ(titles(everything.body), std::vector<std::string>{"Alpha"});
    // Ada has an "Alpha" too, so only the id shows whose row came back.
    EXPECT_EQ(json::parse(everything.body).at(0).at("id"), bobs);

    // A long "in" list is one bound value, not one parameter per item.
    std::string ids = "in.(";
    for (int index = 0; index < 1500; ++index)
        ids += std::to_string(index) + ",";
    // The one real id stands last, after 1500 items that match nothing, so a list cut short
    // anywhere would miss it. The numbers are not valid ids, yet in a filter they are simply no
    // match.
    const auto large = get(ada, {{"id", ids + gamma + ")"}});
    ASSERT_EQ(large.status, 200) << large.body.substr(0, 200);
    EXPECT_EQ(titles(large.body), std::vector<std::string>{"Gamma, delta"});
    // After all the requests above Ada still has her four seeded chats.
    EXPECT_EQ(pull(ada).size(), 4u);
}

TEST_F(TablesTest, TheBearerSchemeIsReadInAnyCase)
{
    for (const char* scheme : {"bearer ", "BEARER ", "Bearer "}) {
        // Sent through the client directly, so the header name and the scheme reach the server
        // exactly as written here.
        const auto answer = client.send(
            {.method = "GET",
             .url = server->url() + "/rest/v1/wallets?select=credits",
             .headers = {{"apikey", server->publishableKey()}, {"authorization", scheme + ada.access}}});
        EXPECT_EQ(answer.status, 200) << scheme;
    }
    const auto other = client.send(
        {.method = "GET",
         .url = server->url() + "/rest/v1/wallets",
         .headers = {{"apikey", server->publishableKey()}, {"authorization", "Basic " + ada.access}}});
    // The token is the valid one from above, so the scheme alone causes the refusal.
    EXPECT_EQ(other.status, 401);
}

TEST_F(TablesTest, BrowsersMayCallOnlyFromTheServersOwnOrigin)
{
    // Imitates the question a browser asks before a cross-origin PATCH. It carries no key or
    // token, because browsers leave credentials out of a preflight, so the server has to answer it
    // without signing anyone in.
    const auto preflight = [&](const std::string& origin) {
        return client.send(
            {.method = "OPTIONS",
             .url = server->url() + "/rest/v1/chats",
             .headers = {{"Origin", origin},
                         {"Access-Control-Request-Method", "PATCH"},
                         {"Access-Control-Request-Headers", "apikey,authorization,content-type,prefer"}}});
    };
    const auto own = preflight(server->url());
    EXPECT_EQ(own.status, 204);
    EXPECT_EQ(own.header("Access-Control-Allow-Origin"), server->url());
    // A missing header becomes an empty string, so the searches below fail with a message instead
    // of reading an empty optional.
    const std::string methods = own.header("Access-Control-Allow-Methods").value_or("");
    for (const char* method : {"GET", "POST", "PATCH", "DELETE"})
        EXPECT_NE(methods.find(method), std::string::npos) << method;
    const std::string allowed = own.header("Access-Control-Allow-Headers").value_or("");
    // The list goes beyond the four headers the preflight named, so an answer that merely echoed
    // the request would fail.
    for (const char* header : {"apikey", "authorization", "content-type", "prefer", "range", "accept-profile",
                               "content-profile", "x-client-info"})
        EXPECT_NE(allowed.find(header), std::string::npos) << header;

    // "null" is what browsers send for pages without an origin of their own. The last one begins
    // with the server's own address, so comparing only the start of the text would let it in.
    for (const std::string& origin :
         std::vector<std::string>{"http://evil.example", "null", server->url() + ".evil.example"}) {
        const auto foreign = preflight(origin);
        EXPECT_EQ(foreign.status, 403) << origin;
        EXPECT_FALSE(foreign.header("Access-Control-Allow-Origin")) << origin;
    }

    // The real request needs the origin header as well as the preflight, or the browser withholds
    // the answer from the page. Content-Range must be exposed for a script to read the row counts.
    const auto fromOwn = call("GET", "/rest/v1/chats", {}, ada.access, {{"Origin", server->url()}});
    EXPECT_EQ(fromOwn.header("Access-Control-Allow-Origin"), server->url());
    EXPECT_NE(fromOwn.header("Access-Control-Expose-Headers").value_or("").find("Content-Range"), std::string::npos);
    EXPECT_FALSE(call("GET", "/rest/v1/chats", {}, ada.access, {{"Origin", "http://evil.example"}})
                     .header("Access-Control-Allow-Origin"));
}

// The public JavaScript client itself, where this machine has it: TARVIK_SUPABASE_JS names a folder
// in which `npm install @supabase/supabase-js` was run.
TEST_F(TablesTest, ThePublicJavaScriptClientGetsTheAnswersItExpects)
{
    // getenv gives null for a variable that is not set, and a string can't be made from that.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    const auto node = Process::locate("node", path, {});
    const char* folder = std::getenv("TARVIK_SUPABASE_JS");
    // An unset folder yields a relative path here, but it is not used: the next check skips the
    // test when folder is null.
    const std::filesystem::path modules = std::filesystem::path(folder ? folder : "") / "node_modules";
    if (!node || !folder || !std::filesystem::exists(modules / "@supabase" / "supabase-js" / "package.json"))
        GTEST_SKIP() << "needs node, and TARVIK_SUPABASE_JS naming a folder with @supabase/supabase-js installed";
    Process::Options options;
    // The script takes its arguments in this order: server address, publishable key, access token.
    options.arguments = {node->string(), TARVIK_SOURCE_DIR "/tests/TarvikBackend/supabase-client.cjs", server->url(),
                         server->publishableKey(), ada.access};
    // NODE_PATH lets the script load the package from the named folder, although the script itself
    // lies in the source tree.
    options.environment = {{"PATH", path}, {"NODE_PATH", modules.string()}};
    // A script that hangs is given up after two minutes, so it can't hold up the whole test run.
    options.timeout = std::chrono::seconds(120);
    const auto result = Process::run(options);
    // Both conditions are needed, as a process that was stopped has no meaningful exit code. The
    // script's output becomes the failure message.
    EXPECT_TRUE(result.exitedNormally() && result.exitCode == 0) << result.output;
}

} // namespace
} // namespace tarvik::testing
