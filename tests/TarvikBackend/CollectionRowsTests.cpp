#include "BackendSupport/BackendFixture.hpp"
#include "TarvikBackend/Store.hpp"

#include <cstdio>

namespace tarvik::testing {
namespace {

constexpr const char* share = "0B1A2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D";
constexpr const char* otherShare = "6F1C2D3E-4A5B-4C6D-8E7F-0A1B2C3D4E5F";
constexpr const char* rowA = "11111111-2222-4333-8444-555555555555";
constexpr const char* rowB = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";

json::Value row(const std::string& shareID, const std::string& rowID, const json::Value& fields)
{
    return {{"share_id", shareID},
            {"row_id", rowID},
            {"fields", fields},
            {"deleted", false},
            {"updated_at", "2026-12-15T10:00:00Z"}};
}

class CollectionRowsTest : public BackendFixture {
protected:
    void SetUp() override { start(); }

    // Every request as the running app sends it: the publishable key in both headers.
    http::Response send(const std::string& method, const std::string& query, const json::Value& body = nullptr,
                        std::vector<http::Header> headers = {})
    {
        return call(method, "/rest/v1/collection_rows" + query, body.is_null() ? "" : json::dump(body),
                    server->publishableKey(), std::move(headers));
    }
    http::Response upsert(const json::Value& written)
    {
        return send("POST", "", written, {{"Prefer", "resolution=merge-duplicates,return=minimal"}});
    }
    json::Value live(const std::string& shareID)
    {
        const auto answer = send("GET", "?share_id=eq." + shareID + "&deleted=eq.false&select=row_id,fields");
        EXPECT_EQ(answer.status, 200) << answer.body;
        return json::parse(answer.body);
    }
};

TEST_F(CollectionRowsTest, RowsAreUpsertedMergedSoftDeletedAndKeptApartByShare)
{
    ASSERT_EQ(upsert(row(share, rowA, {{"item", "milk"}, {"done", false}})).status, 201);
    ASSERT_EQ(upsert(row(share, rowB, {{"item", "eggs"}})).status, 201);
    ASSERT_EQ(upsert(row(otherShare, rowA, {{"item", "nails"}})).status, 201);
    // The same pair again, in lower case, merges into the row instead of adding one.
    ASSERT_EQ(upsert(row(share, "11111111-2222-4333-8444-555555555555", {{"item", "milk"}, {"done", true}})).status,
              201);

    json::Value rows = live(share);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], json::Value({{"row_id", rowA}, {"fields", {{"item", "milk"}, {"done", true}}}}));
    EXPECT_EQ(rows[1].at("row_id"), rowB);

    ASSERT_EQ(send("PATCH", std::string("?share_id=eq.") + share + "&row_id=eq." + rowB,
                   {{"deleted", true}, {"updated_at", "2026-12-15T11:00:00Z"}})
                  .status,
              204);
    rows = live(share);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("row_id"), rowA);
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
    ASSERT_EQ(upsert(row(share, rowA, {{"item", "milk"}})).status, 201);
    const std::string ownShare = std::string("share_id=eq.") + share;
    const json::Value mark = {{"deleted", true}};
    const json::Value large = row(share, rowB, {{"note", std::string(65 * 1024, 'x')}});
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
        {"a delete", "DELETE", "?" + ownShare, nullptr, 405},
        {"a row of 65 KiB", "POST", "", large, 413},
        {"fields that are not an object", "POST", "", row(share, rowB, "milk"), 400},
    };
    for (const Case& attempt : cases) {
        const auto answer = attempt.method == "POST" ? upsert(attempt.body)
                                                     : send(attempt.method, attempt.query, attempt.body);
        EXPECT_EQ(answer.status, attempt.status) << attempt.name << ": " << answer.body;
    }
    const json::Value rows = live(share);
    ASSERT_EQ(rows.size(), 1u) << "nothing refused was written";
    EXPECT_EQ(rows[0].at("fields"), json::Value({{"item", "milk"}}));
}

TEST_F(CollectionRowsTest, TheTableIsReachedWithThePublishableKeyAndOpensNothingElse)
{
    const std::string path = std::string("/rest/v1/collection_rows?share_id=eq.") + share;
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
    EXPECT_EQ(call("GET", path, {}, server->publishableKey()).status, 200);
}

TEST_F(CollectionRowsTest, AShareHoldsAtMostTenThousandLiveRows)
{
    {
        // Filled straight in the server's database: ten thousand requests would only be slow.
        backend::Store store(home / "backend" / "backend.sqlite3");
        store.transaction([&] {
            for (int index = 0; index < 10'000; ++index) {
                char id[37];
                std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", index);
                store.execute("INSERT INTO collection_rows(share_id, row_id, fields) VALUES(?, ?, '{}')",
                              {std::string(share), std::string(id)});
            }
        });
    }
    EXPECT_EQ(upsert(row(share, rowA, {{"item", "one too many"}})).status, 413);
    EXPECT_EQ(upsert(row(share, "00000000-0000-4000-8000-000000000007", {{"item", "changed"}})).status, 201)
        << "changing a live row adds none";
    EXPECT_EQ(upsert(row(otherShare, rowA, {{"item", "another share"}})).status, 201);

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

} // namespace
} // namespace tarvik::testing
