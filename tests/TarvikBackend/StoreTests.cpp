#include "Support/TempFolder.hpp"
#include "TarvikBackend/Store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::testing {
namespace {

using backend::SqlRow;
using backend::SqlValue;
using backend::Store;

// The store keeps each statement it has prepared; what one use leaves must never reach the next.
TEST(Store, AKeptStatementStartsEveryUseAfresh)
{
    TempFolder folder;
    Store store(folder / "store.sqlite3");
    store.execute("CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT)");
    for (int index = 0; index < 3; ++index)
        store.execute("INSERT INTO notes(text) VALUES(?)", {std::string("note ") + std::to_string(index)});

    // A value bound in one use is not the value of the next use that binds none.
    EXPECT_EQ(store.query("SELECT ?", {std::int64_t{7}}), (std::vector<SqlRow>{{SqlValue{std::int64_t{7}}}}));
    EXPECT_EQ(store.query("SELECT ?"), (std::vector<SqlRow>{{SqlValue{nullptr}}}));

    // A read stopped after its first row does not hold the database open: another connection
    // can write the log back and empty it, which no open read allows.
    store.each("SELECT text FROM notes ORDER BY id", {}, [](SqlRow&) { return false; });
    Store other(folder / "store.sqlite3");
    const auto checkpoint = other.query("PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_EQ(checkpoint.size(), 1u);
    EXPECT_EQ(checkpoint.front().front(), SqlValue{std::int64_t{0}}) << "the checkpoint was blocked by a reader";
}

// Requests whose filters make statements of their own are never refused for the number kept.
TEST(Store, ManyDifferentStatementsAllRun)
{
    TempFolder folder;
    Store store(folder / "store.sqlite3");
    for (std::int64_t index = 0; index < 1000; ++index)
        ASSERT_EQ(store.query("SELECT " + std::to_string(index) + " + ?", {std::int64_t{1}}),
                  (std::vector<SqlRow>{{SqlValue{index + 1}}}));
}

} // namespace
} // namespace tarvik::testing
