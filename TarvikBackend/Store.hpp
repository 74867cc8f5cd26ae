#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tarvik::backend {

// One value bound to a statement or read from a row.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's SQLite database (write-ahead log, foreign keys on), its schema brought to the
// current version on open. Every value reaches SQL as a bound parameter; statement text is only
// ever written by this module. One connection, used one statement at a time.
class Store {
public:
    static constexpr int schemaVersion = 8;

    explicit Store(const std::filesystem::path& file);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs a statement; returns the rows it yields.
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters = {});
    // Runs a query and hands each row to `visit` as it is read, until `visit` answers false: a long
    // answer is never held whole. `visit` must not use the store.
    void each(const std::string& sql, const std::vector<SqlValue>& parameters,
              const std::function<bool(SqlRow&)>& visit);
    // Runs a statement; returns the number of rows it changed.
    std::int64_t execute(const std::string& sql, const std::vector<SqlValue>& parameters = {});
    // Runs `work` inside one transaction, rolled back when it throws.
    void transaction(const std::function<void()>& work);

private:
    void migrate();
    std::int64_t run(const std::string& sql, const std::vector<SqlValue>& parameters,
                     const std::function<bool(SqlRow&)>& visit);
    sqlite3_stmt* prepared(const std::string& sql);
    void forgetStatements();

    std::recursive_mutex m_mutex;
    sqlite3* m_database = nullptr;
    // Each statement is prepared once and kept by its text, so that a request's few statements do
    // not each pay for parsing and planning again. Texts built from a request's filters vary, so
    // the kept ones are bounded: past the bound all are let go and kept afresh.
    static constexpr std::size_t mostKeptStatements = 128;
    std::unordered_map<std::string, sqlite3_stmt*> m_statements;
};

} // namespace tarvik::backend
