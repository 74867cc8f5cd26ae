/*
 * Checks over HTTP how a backend server running in this process stores, reads, limits and refuses
 * the rows of shares. Tests write through upsert or PATCH and read back through live, so a refusal
 * is judged by its status and, in several tests, by what is left stored. Where thousands of rows
 * are needed, they are put straight into the server's database file, past the request limits. A
 * test that needs other limits restarts the server first and only then seeds rows or takes its key
 * and port. The memory and disk tests compare a figure taken before the load with one taken after
 * it.
 */
#include "BackendSupport/BackendFixture.hpp"
#include "RawConnection.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tarvik::testing {
namespace {

// Shares and rows are named by UUIDs, as the server refuses names like "milk" with 400. Tests that
// index the result of live expect rowA at 0 and rowB at 1; rowA is written first and also sorts
// first as text, so keep both true when changing these values.
constexpr const char* share = "0B1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* otherShare = "6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F";
constexpr const char* rowA = "11111111-2222-4333-8444-555555555555";
constexpr const char* rowB = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";

// Builds the whole body of a POST. It states `deleted` as false, so upserting a row that was
// soft-deleted makes it live again. `fields` takes any JSON value on purpose: one refusal case
// passes a plain string.
json::Value row(const std::string& shareID, const std::string& rowID, const json::Value& fields)
{
    return {{"share_id", shareID},
            {"row_id", rowID},
            {"fields", fields},
            {"deleted", false},
            {"updated_at", "2026-12-15T10:00:00Z"}};
}

// The id of the share's row number `index`, in the order rows are added by seedShare.
std::string seededRowID(int index)
{
    // A UUID's text has 36 characters, and the last byte is for the terminating zero. Padding to
    // twelve digits makes text order equal to number order: 7 gives an id ending in 000000000007,
    // which sorts before the one for 10. The paging test relies on that order.
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
    return id;
}

// The bytes of every file under the folder.
std::uintmax_t folderBytes(const std::filesystem::path& folder)
{
    // Counts whatever lies in the folder, so files SQLite keeps beside the database, such as a
    // write-ahead log, are included and not just the main file.
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            bytes += entry.file_size();
    }
    return bytes;
}

// The highest resident memory of this process (the server runs in it) since the last
// resetPeakMemory, in bytes.
std::size_t peakMemory()
{
    std::ifstream status("/proc/self/status");
    // The kernel gives this line in units of 1024 bytes. Six characters are cut for the label, and
    // the conversion skips the blanks and stops at the unit: "VmHWM: 20480 kB" gives 20480 * 1024
    // = 20971520.
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

void resetPeakMemory()
{
    // Writing 5 sets the kernel's peak back to the memory resident now, not to zero. The unnamed
    // stream is flushed and closed at the end of this statement, so the reset has happened before
    // peakMemory is next read.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Each test begins with a server on default options. Tests with their own limits replace it
// through restart.
class CollectionRowsTest : public BackendFixture {
protected:
    void SetUp() override { start(); }

    // Every request as the running app sends it: the publishable key in both headers.
    http::Response send(const std::string& method, const std::string& query, const json::Value& body = nullptr,
                        std::vector<http::Header> headers = {})
    {
        // A null body stands for no body at all, so this helper cannot send the JSON text "null".
        // Extra headers, such as Range or Prefer, are handed on to the request.
        return call(method, "/rest/v1/collection_rows" + query, body.is_null() ? "" : json::dump(body),
                    server->publishableKey(), std::move(headers));
    }
    http::Response upsert(const json::Value& written)
    {
        // The merge preference turns a POST of an existing share and row pair into a change of
        // that row. The tests expect 201 for a new row and for a merged one alike, so the status
        // does not tell them apart.
        return send("POST", "", written, {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
    json::Value live(const std::string& shareID)
    {
        // Sends no range, so it sees at most one page of the share. Use it for small shares; a row
        // missing from a larger one would prove nothing. The check on the status does not stop the
        // test, because a function that returns a value cannot use the ASSERT forms.
        const auto answer = send("GET", "?share_id=eq." + shareID + "&deleted=eq.false&select=row_id,fields");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }
    // Fills a share straight in the server's database, rows of `fieldBytes` each: thousands of
    // requests would only be slow.
    void seedShare(const std::string& shareID, int rows, std::size_t fieldBytes = 0)
    {
        // A second connection to the database file the running server uses, closed when this
        // function returns. One transaction covers the inserts, so they are committed once instead
        // of once per row. The server's limits on rows and bytes are not applied here, and columns
        // not named take the table's defaults.
        backend::Store store(home / "backend" / "backend.sqlite3");
        const std::string fields = fieldBytes == 0 ? "{}" : json::dump({{"note", std::string(fieldBytes, 'x')}});
        store.transaction([&] {
            for (int index = 0; index < rows; ++index)
                store.execute("INSERT INTO collection_rows(share_id, row_id, fields) VALUES(?, ?, ?)",
                              {shareID, seededRowID(index), fields});
        });
    }
    void restart(const std::function<void(backend::BackendOptions&)>& configure)
    {
        // The old server is destroyed before the new one is started, so the two never run on the
        // same data together. A key, port or reference taken from the old server must be taken
        // again afterwards.
        server.reset();
        start(configure);
    }
};

TEST_F(CollectionRowsTest, RowsAreUpsertedMergedSoftDeletedAndKeptApartByShare)
{
    // Four upserts follow over three different pairs. rowA is used in two shares, which shows that
    // a row is known by share and row id together and not by row id alone.
    ASSERT_EQ(upsert(row(share, rowA, {{"item", "milk"}, {"done", false}})).status, 201);
    ASSERT_EQ(upsert(row(share, rowB, {{"item", "eggs"}})).status, 201);
    ASSERT_EQ(upsert(row(otherShare, rowA, {{"item", "nails"}})).status, 201);
    // The same pair again, in lower case, merges into the row instead of adding one.
    ASSERT_EQ(upsert(row(share, "11111111-2222-4333-8444-555555555555", {{"item", "milk"}, {"done", true}})).status,
              201);

    json::Value rows = live(share);
    // A count of two shows that the repeated write changed a row and added none; the comparison
    // below shows that the later `done` value won.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], json::Value({{"row_id", rowA}, {"fields", {{"item", "milk"}, {"done", true}}}}));
    EXPECT_EQ(rows[1].at("row_id"), rowB);

    // The soft delete is an ordinary update of one named row. It sends no `fields`, so the check
    // further down can show that columns left out of a PATCH keep their values.
    ASSERT_EQ(send("PATCH", std::string("?share_id=eq.") + share + "&row_id=eq." + rowB,
                   {{"deleted", true}, {"updated_at", "2026-12-15T11:00:00Z"}})
                  .status,
              204);
    rows = live(share);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("row_id"), rowA);
    // Leaves out the `deleted` filter, so the marked row is still found, and leaves out `select`,
    // so the `deleted` column comes back too.
    const auto all = json::parse(send("GET", std::string("?share_id=eq.") + share + "&row_id=eq." + rowB).body);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].at("deleted"), true);
    EXPECT_EQ(all[0].at("fields"), json::Value({{"item", "eggs"}})) << "a soft delete keeps the fields";

    ASSERT_EQ(upsert(row(share, rowB, {{"item", "eggs"}})).status, 201);
    EXPECT_EQ(live(share).size(), 2u) << "an upsert brings a deleted row back";
    EXPECT_EQ(live(otherShare).size(), 1u);
}

TEST_F(CollectionRowsTest, RequestsThatReachPastOneShareAreRefused)
{
    // One good row is stored first. The last checks find it unchanged and alone, which they could
    // not show on an empty share.
    ASSERT_EQ(upsert(row(share, rowA, {{"item", "milk"}})).status, 201);
    const std::string ownShare = std::string("share_id=eq.") + share;
    const json::Value mark = {{"deleted", true}};
    // The note alone has 65 * 1024 = 66560 characters, so the row is over 64 KiB before its other
    // columns are counted.
    const json::Value large = row(share, rowB, {{"note", std::string(65 * 1024, 'x')}});
    // The statuses fall into groups: 403 when no share is named, 400 when a filter, id or body is
    // not of an accepted form, 405 for DELETE, and 413 for size. Keeping them apart shows that a
    // request was refused for the reason its name gives.
    struct Case {
        const char* name;
        std::string method;
        std::string query;
        json::Value body;
        int status;
    } cases[] = {
        {"a read of every share", "GET", "?select=row_id,fields", nullptr, 403},
        {"a read narrowed by other columns only", "GET", "?deleted=eq.false", nullptr, 403},
        {"an update of every share", "PATCH", "?deleted=eq.false", mark, 403},
        {"an update narrowed to a row only", "PATCH", std::string("?row_id=eq.") + rowA, mark, 403},
        {"a filter that is not eq", "GET", std::string("?share_id=neq.") + share, nullptr, 400},
        {"a filter over a list", "GET", std::string("?share_id=in.(") + share + "," + otherShare + ")", nullptr, 400},
        {"a pattern", "GET", "?share_id=like.*", nullptr, 400},
        {"two shares", "GET", "?" + ownShare + "&share_id=eq." + otherShare, nullptr, 400},
        {"a logic tree", "GET", "?" + ownShare + "&or=(deleted.eq.true,deleted.eq.false)", nullptr, 400},
        {"a guessable share id", "GET", "?share_id=eq.family-groceries", nullptr, 400},
        {"a guessable row id", "PATCH", "?" + ownShare + "&row_id=eq.milk", mark, 400},
        {"a row under a guessable share id", "POST", "", row("family-groceries", rowA, json::Value::object()), 400},
        {"a row under a guessable row id", "POST", "", row(share, "milk", json::Value::object()), 400},
        {"an update that moves a row to another share", "PATCH", "?" + ownShare, {{"share_id", otherShare}}, 400},
        {"an update of a whole share", "PATCH", "?" + ownShare, mark, 400},
        {"an update of a share's live rows", "PATCH", "?" + ownShare + "&deleted=eq.false", mark, 400},
        {"a delete", "DELETE", "?" + ownShare, nullptr, 405},
        {"a delete of one row", "DELETE", "?" + ownShare + "&row_id=eq." + rowA, nullptr, 405},
        {"a row of 65 KiB", "POST", "", large, 413},
        {"fields that are not an object", "POST", "", row(share, rowB, "milk"), 400},
    };
    for (const Case& attempt : cases) {
        // A POST case goes through upsert, which sends no query, so its `query` entry stays empty.
        const auto answer = attempt.method == "POST" ? upsert(attempt.body)
                                                     : send(attempt.method, attempt.query, attempt.body);
        EXPECT_EQ(answer.status, attempt.status) << attempt.name << ": " << answer.body;
    }
    // Because live skips deleted rows, an update that had marked rowA would leave this list empty,
    // and a POST that had stored rowB would make it two long.
    const json::Value rows = live(share);
    ASSERT_EQ(rows.size(), 1u) << "nothing refused was written";
    EXPECT_EQ(rows[0].at("fields"), json::Value({{"item", "milk"}}));
}

TEST_F(CollectionRowsTest, TheTableIsReachedWithThePublishableKeyAndOpensNothingElse)
{
    const std::string path = std::string("/rest/v1/collection_rows?share_id=eq.") + share;
    // Sent by the bare client, so neither of the two key headers is present. The calls that follow
    // leave out or change just the bearer.
    const auto withoutKey = client.send({.method = "GET", .url = server->url() + path});
    EXPECT_EQ(withoutKey.status, 401) << "no publishable key";
    const auto keyWithoutBearer = call("GET", path);
    EXPECT_EQ(keyWithoutBearer.status, 401) << "the key only as apikey";
    const auto otherBearer = call("GET", path, {}, "not-the-key");
    EXPECT_EQ(otherBearer.status, 401);
    const auto person = signIn("ada@example.org");
    EXPECT_EQ(call("GET", path, {}, person.access).status, 401) << "a person's token is not the share's key";
    EXPECT_EQ(call("GET", "/rest/v1/chats?select=*", {}, server->publishableKey()).status, 401)
        << "the publishable key opens no other table";
    // The same path answers 200 with the right key, so the refusals above come from the
    // credentials and not from the address or the query.
    EXPECT_EQ(call("GET", path, {}, server->publishableKey()).status, 200);
}

TEST_F(CollectionRowsTest, AShareHoldsAtMostTenThousandLiveRows)
{
    {
        // Filled straight in the server's database: ten thousand requests would only be slow.
        backend::Store store(home / "backend" / "backend.sqlite3");
        // Without a common transaction, each of the ten thousand inserts would be committed to
        // disk by itself.
        store.transaction([&] {
            for (int index = 0; index < 10'000; ++index) {
                char id[37];
                std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
                store.execute("INSERT INTO collection_rows(share_id, row_id, fields) VALUES(?, ?, '{}')",
                              {std::string(share), std::string(id)});
            }
        });
    }
    // rowA is not among the seeded ids, so this would be live row 10001.
    EXPECT_EQ(upsert(row(share, rowA, {{"item", "one too many"}})).status, 413);
    EXPECT_EQ(upsert(row(share, "00000000-0000-4000-8000-000000000007", {{"item", "changed"}})).status, 201)
        << "changing a live row adds none";
    EXPECT_EQ(upsert(row(otherShare, rowA, {{"item", "another share"}})).status, 201);

    // Marking row 3 as deleted leaves 9999 live rows. The next write of rowA takes the free place,
    // and restoring row 3 would then make 10001 again. The order of these three requests is what
    // the test is about.
    ASSERT_EQ(send("PATCH", std::string("?share_id=eq.") + share + "&row_id=eq.00000000-0000-4000-8000-000000000003",
                   {{"deleted", true}})
                  .status,
              204);
    EXPECT_EQ(upsert(row(share, rowA, {{"item", "fits now"}})).status, 201);
    EXPECT_EQ(send("PATCH", std::string("?share_id=eq.") + share + "&row_id=eq.00000000-0000-4000-8000-000000000003",
                   {{"deleted", false}})
                  .status,
              413)
        << "bringing a deleted row back counts too";
}

TEST_F(CollectionRowsTest, AReadAnswersOnePageWithinItsRowsAndBytesWhereverTheRangeAsks)
{
    // 100 << 10 is 102400 bytes. Two rows of 40 KiB hold 81920 bytes of notes and fit with their
    // JSON; a third would bring the notes alone to 122880.
    constexpr std::size_t pageBytes = 100 << 10;
    // The page is bounded by rows first and bytes second: four rows or 102400 bytes, whichever is
    // reached sooner. Small rows meet the first bound and the 40 KiB rows the second.
    restart([](backend::BackendOptions& options) { options.tables.page = {4, pageBytes}; });
    seedShare(share, 10);
    // Rows of 40 KiB: two fill a page.
    seedShare(otherShare, 5, 40 << 10);
    // Positions count from 0 and both ends are included, so offset 3 with limit 2 is "3-4". The
    // range "7-20" would be cut to 7-10 by the page, but the ten rows end at 9. The part after the
    // slash is the total when a count was asked for, otherwise a star. A counted part of the share
    // answers 206, an uncounted one 200.
    struct Case {
        const char* name;
        std::string shareID;
        std::string items;
        std::vector<http::Header> headers;
        int status;
        std::string contentRange;
    } cases[] = {
        {"the first page by default", share, "", {}, 200, "0-3/*"},
        {"a limit past the page", share, "&limit=1000000", {}, 200, "0-3/*"},
        {"an offset and a limit", share, "&offset=3&limit=2", {}, 200, "3-4/*"},
        {"an open range", share, "", {{"Range", "5-"}}, 200, "5-8/*"},
        {"a range past the page", share, "", {{"Range-Unit", "items"}, {"Range", "7-20"}}, 200, "7-9/*"},
        {"a counted page", share, "", {{"Prefer", "count=exact"}}, 206, "0-3/10"},
        {"the counted last page", share, "", {{"Range", "8-"}, {"Prefer", "count=exact"}}, 206, "8-9/10"},
        {"past the end", share, "&offset=20", {}, 200, "*/*"},
        {"past the counted end", share, "&offset=20", {{"Prefer", "count=exact"}}, 416, "*/10"},
        {"a range that ends before it starts", share, "", {{"Range", "5-2"}}, 416, "*/*"},
        {"a negative offset", share, "&offset=-1", {}, 400, ""},
        {"large rows, cut by bytes", otherShare, "", {}, 200, "0-1/*"},
        {"the last large row", otherShare, "", {{"Range", "4-"}}, 200, "4-4/*"},
    };
    for (const Case& read : cases) {
        SCOPED_TRACE(read.name);
        const auto answer = send("GET", "?share_id=eq." + read.shareID + "&select=row_id,fields" + read.items, nullptr,
                                 read.headers);
        EXPECT_EQ(answer.status, read.status) << answer.body;
        EXPECT_EQ(answer.header("Content-Range").value_or(""), read.contentRange);
        // A refusal's body is not a list of rows, so the checks below would not apply to it.
        if (answer.status != 200 && answer.status != 206)
            continue;
        // The bound covers the whole answer as sent, with the JSON around the rows, not just the
        // stored fields.
        EXPECT_LE(answer.body.size(), pageBytes);
        const json::Value rows = json::parse(answer.body);
        const auto dash = read.contentRange.find('-');
        if (dash == std::string::npos) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        const int first = std::stoi(read.contentRange.substr(0, dash));
        const int last = std::stoi(read.contentRange.substr(dash + 1));
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(last - first + 1));
        // Comparing ids by position shows that the page holds the rows its header claims, in id
        // order, and not merely the right number of them.
        for (int index = first; index <= last; ++index)
            EXPECT_EQ(rows[static_cast<std::size_t>(index - first)].at("row_id"), seededRowID(index));
    }
}

// Eight readers of a large share, then a hundred clients that ask for a 4 MiB shared app and never
// read: before, each reader cost the server four times the share, and each non-reader its answer
// for as long as it stayed.
TEST_F(CollectionRowsTest, ReadersOfALargeShareAndClientsThatNeverReadStayWithinTheServersMemory)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator holds freed memory back, so the server's peak means nothing here";
#endif
    // The time a stuck answer may last before it is cut off. The retry loop near the end waits for
    // that, so a longer timeout makes the test slower by about as much.
    restart([](backend::BackendOptions& options) { options.writeTimeout = std::chrono::seconds(2); });
    // 10000 rows of 8 KiB are about 78 MiB, far more than the readers should make the server hold.
    seedShare(share, 10'000, 8 << 10);
    // The blob stops 1024 bytes short of 4 MiB, which leaves room for the name and the JSON around
    // it.
    const std::string document = json::dump({{"name", "Big"}, {"blob", std::string((4 << 20) - 1024, 'b')}});
    ASSERT_EQ(call("POST", "/rest/v1/shared_apps", R"({"short_code":"big-app","document":)" + document + "}",
                   server->publishableKey())
                  .status,
              201);
    // Done after the seeding, whose own memory peak would otherwise hide what the requests cost.
    // What is still resident at this point becomes the base that the last check subtracts.
    resetPeakMemory();
    const std::size_t before = peakMemory();

    std::vector<std::thread> readers;
    std::atomic<int> pages = 0;
    for (int reader = 0; reader < 8; ++reader) {
        readers.emplace_back([&] {
            http::CurlHttpClient own;
            std::size_t bytes = 0;
            http::BodyHandler discard;
            // The clients share the process with the server, so keeping the bodies would count
            // against the memory being measured. Chunks are counted and dropped.
            discard.onChunk = [&](std::string_view chunk) { bytes += chunk.size(); };
            const auto head = own.stream({.method = "GET",
                                          .url = server->url() + "/rest/v1/collection_rows?share_id=eq." + share,
                                          .headers = {{"apikey", server->publishableKey()},
                                                      {"Authorization", "Bearer " + server->publishableKey()}}},
                                         discard);
            // These options leave the page at its default, so the bound is read from there. The
            // counter is atomic because eight threads raise it.
            if (head.status == 200 && bytes <= backend::PageLimits{}.bytes)
                ++pages;
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(pages, 8) << "each reader gets one bounded page";

    const std::string request = "GET /rest/v1/shared_apps?short_code=eq.big-app&select=document HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\napikey: " +
                                server->publishableKey() + "\r\nAuthorization: Bearer " + server->publishableKey() +
                                "\r\n\r\n";
    std::vector<int> nonReaders;
    for (int client = 0; client < 100; ++client) {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before connecting, so that the small receive buffer limits the window from the
        // start. Little of the answer fits on this side, and the rest stays with the server.
        const int smallWindow = 4096;
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &smallWindow, sizeof smallWindow);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::send(socket, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        nonReaders.push_back(socket);
    }
    // Each non-reader is answered, or refused, before anything else is asked: what it was sent is
    // looked at without being taken, so its answer stays stuck.
    int refusedNonReaders = 0;
    // Twelve bytes are just enough for "HTTP/1.1 503". The call waits for all of them, for at most
    // 60 seconds, and peeking leaves them in the socket, so the client still counts as one that
    // does not read.
    for (const int socket : nonReaders) {
        const timeval wait{60, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char head[12];
        ASSERT_EQ(::recv(socket, head, sizeof head, MSG_PEEK | MSG_WAITALL), static_cast<ssize_t>(sizeof head));
        refusedNonReaders += std::string_view(head, sizeof head) == "HTTP/1.1 503";
    }
    // At most 16 answers of 4 MiB fit in the budget of 64 MiB at once; an answer the kernel took
    // whole into a send buffer it grew goes back to the budget, so fewer may be refused on a slow
    // machine, never none.
    EXPECT_GE(refusedNonReaders, 1) << "the budget of answers in flight refused nobody";
    // The answers the non-readers hold go back to the budget only when they are cut off, as they
    // never read; until then a reader of the same app is refused.
    for (int refusals = 0;; ++refusals) {
        // Asked again until answers have been cut off and their bytes are free. A status other
        // than 200 or 503 ends the test at once, and the count of refusals keeps the loop from
        // running forever.
        const auto answer = call("GET", "/rest/v1/shared_apps?short_code=eq.big-app&select=document", {},
                                 server->publishableKey());
        if (answer.status == 200) {
            // The answer is a list with one object, so it is the stored document plus the 15
            // characters around it.
            EXPECT_EQ(answer.body.size(), document.size() + std::string(R"([{"document":}])").size());
            break;
        }
        ASSERT_EQ(answer.status, 503) << answer.body;
        ASSERT_LT(refusals, 100'000);
    }
    // The peak cannot fall without another reset, so it is at least `before` and the unsigned
    // subtraction does not wrap. The sockets are closed only after this check.
    EXPECT_LT(peakMemory() - before, std::size_t(250) << 20);
    for (const int socket : nonReaders)
        ::close(socket);
}

TEST_F(CollectionRowsTest, AShareIsBoundedInRowsAndBytesAndEachRefusalNamesItsLimit)
{
    // Small limits let a few rows reach them: two live rows, or 10240 bytes, for each share.
    restart([](backend::BackendOptions& options) {
        options.tables.shareRows = 2;
        options.tables.shareBytes = 10 << 10;
    });
    const std::string rowC = "CCCCCCCC-CCCC-4CCC-8CCC-CCCCCCCCCCCC";
    const json::Value small = {{"item", "milk"}};
    // One note of 6 KiB fits in the 10 KiB of a share; two would need 12 KiB.
    const json::Value large = {{"note", std::string(6 << 10, 'n')}};
    const std::string ownRow = std::string("?share_id=eq.") + otherShare + "&row_id=eq.";
    // The cases run in order and build on each other, so moving one changes what the later ones
    // should answer. In the other share, rowB cannot grow to 6 KiB while rowA holds 6 KiB. Once
    // rowA is made small, the same PATCH fits.
    struct Case {
        const char* name;
        std::string method;
        std::string query;
        json::Value body;
        int status;
        std::string limit; // in the refusal's message
    } cases[] = {
        {"a first row", "POST", "", row(share, rowA, small), 201, ""},
        {"a second row", "POST", "", row(share, rowB, small), 201, ""},
        {"a third live row", "POST", "", row(share, rowC, small), 413, "row limit"},
        {"a change of a row", "POST", "", row(share, rowB, {{"item", "eggs"}}), 201, ""},
        {"a large row", "POST", "", row(otherShare, rowA, large), 201, ""},
        {"a second large row", "POST", "", row(otherShare, rowB, large), 413, "byte limit"},
        {"a small row beside it", "POST", "", row(otherShare, rowB, small), 201, ""},
        {"a row made large", "PATCH", ownRow + rowB, {{"fields", large}}, 413, "byte limit"},
        {"a large row made smaller", "PATCH", ownRow + rowA, {{"fields", small}}, 204, ""},
        {"then a large row fits", "PATCH", ownRow + rowB, {{"fields", large}}, 204, ""},
    };
    for (const Case& write : cases) {
        SCOPED_TRACE(write.name);
        const auto answer = write.method == "POST" ? upsert(write.body) : send("PATCH", write.query, write.body);
        EXPECT_EQ(answer.status, write.status) << answer.body;
        if (!write.limit.empty()) {
            // A body without a message gives an empty string, in which the limit's name is not
            // found, so the check fails instead of passing unnoticed.
            EXPECT_NE(json::parse(answer.body).value("message", "").find(write.limit), std::string::npos)
                << answer.body;
        }
    }
    EXPECT_EQ(live(share).size(), 2u);
    // The refused writes left no trace: rowA has the small fields and rowB the large ones, as the
    // last two updates set them.
    const json::Value rows = live(otherShare);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("fields"), small);
    EXPECT_EQ(rows[1].at("fields"), large);
}

// Sends an upsert from a chosen local address, so that one test can act as several clients. The
// request is written by hand on a raw connection, which takes that address.
http::Response postFrom(int port, const char* from, const std::string& key, const json::Value& written)
{
    RawConnection connection(port, from);
    const std::string body = json::dump(written);
    // Asking the server to close lets readToEnd finish when the answer is complete. The content
    // length must match the body exactly, as the server takes it as the end of the request.
    connection.send("POST /rest/v1/collection_rows HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + key +
                    "\r\nAuthorization: Bearer " + key +
                    "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string answer = connection.readToEnd();
    http::Response response;
    // In "HTTP/1.1 429 ..." the status is the three characters from position 9. An answer too
    // short to hold it gives 0, which matches no expected status.
    response.status = answer.size() > 12 ? std::stoi(answer.substr(9, 3)) : 0;
    response.body = answer.substr(std::min(answer.size(), answer.find("\r\n\r\n") + 4));
    return response;
}

TEST_F(CollectionRowsTest, EachClientsWritesAreBoundedInAnHourWhileOthersWriteOn)
{
    restart([](backend::BackendOptions& options) { options.tables.shareWritesPerHour = 3; });
    const std::string& key = server->publishableKey();
    // Each call makes a new random row id, so the writes are separate rows and the limit met is
    // the one on writes.
    const auto write = [&](const char* from) {
        return postFrom(server->port(), from, key, row(share, Uuid::random().string(), {{"item", "x"}}));
    };
    for (int index = 0; index < 3; ++index)
        ASSERT_EQ(write("127.0.0.1").status, 201);
    const auto refused = write("127.0.0.1");
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.find("write limit"), std::string::npos) << refused.body;
    EXPECT_EQ(write("127.0.0.2").status, 201) << "another client writes on";
    // Moves the fixture's clock on by an hour instead of waiting for it.
    clock.advance(3600);
    EXPECT_EQ(write("127.0.0.1").status, 201) << "a new hour";
}

// Eight threads writing 60 KiB rows into ever new shares, as the attacker did: before, every
// write was kept.
TEST_F(CollectionRowsTest, AFloodOfWritesIntoNewSharesStopsAtTheClientsBytesOnDisk)
{
    restart([](backend::BackendOptions& options) { options.tables.shareWriteBytesPerHour = 1 << 20; });
    // Taken after the restart, so files the new server makes at its start are not counted as
    // growth from the writes.
    const std::uintmax_t before = folderBytes(home / "backend");
    std::atomic<int> stored = 0;
    std::atomic<int> limited = 0;
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 8; ++writer) {
        writers.emplace_back([&] {
            http::CurlHttpClient own;
            for (int index = 0; index < 40; ++index) {
                // The share is new each time, so no share's own limit is reached. What can stop
                // the writes is the sum over the client, which all eight threads share because
                // they come from the same machine.
                const auto answer = own.send({.method = "POST",
                                              .url = server->url() + "/rest/v1/collection_rows",
                                              .headers = {{"apikey", server->publishableKey()},
                                                          {"Authorization", "Bearer " + server->publishableKey()},
                                                          {"Content-Type", "application/json"}},
                                              .body = json::dump(row(Uuid::random().string(), Uuid::random().string(),
                                                                     {{"note", std::string(60 << 10, 'x')}}))});
                // Each comparison adds 1 or 0, and the counters are atomic because the threads run
                // together.
                stored += answer.status == 201;
                limited += answer.status == 429;
            }
        });
    }
    for (auto& writer : writers)
        writer.join();
    // 1048576 / 61440 is a little over 17, so an eighteenth row would pass the limit on its notes
    // alone.
    EXPECT_LE(stored, 17) << "1 MiB of 60 KiB rows";
    // Every one of the 320 requests must end as stored or limited; a server error or a lost
    // connection would make the sum fall short.
    EXPECT_EQ(stored + limited, 8 * 40);
    // All 320 notes together would be 18.75 MiB. The bound of 8 MiB lies well below that and still
    // leaves room above the 1 MiB accepted for what the database writes around it.
    EXPECT_LT(folderBytes(home / "backend") - before, std::uintmax_t(8) << 20);
}

} // namespace
} // namespace tarvik::testing
