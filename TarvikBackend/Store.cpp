#include "TarvikBackend/Store.hpp"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

namespace tarvik::backend {
namespace {

// Each entry brings the schema from the version before it to its own number.
const char* const migrations[] = {
    R"sql(
    CREATE TABLE users(id TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, created_at REAL NOT NULL);
    CREATE TABLE codes(id INTEGER PRIMARY KEY, email TEXT NOT NULL, code_hash TEXT NOT NULL,
                       created_at REAL NOT NULL, expires_at REAL NOT NULL, attempts INTEGER NOT NULL DEFAULT 0);
    CREATE INDEX codes_by_email ON codes(email, created_at);
    CREATE TABLE sessions(id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                          created_at REAL NOT NULL);
    CREATE TABLE refresh_tokens(token_hash TEXT PRIMARY KEY,
                                session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
                                issued_at REAL NOT NULL, rotated_at REAL);
    CREATE TABLE chats(user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, id TEXT NOT NULL,
                       title TEXT NOT NULL DEFAULT '', time_label TEXT NOT NULL DEFAULT '',
                       is_pinned INTEGER NOT NULL DEFAULT 0, platform TEXT NOT NULL DEFAULT 'ios',
                       updated_at TEXT, tool TEXT, transcript TEXT, document TEXT, PRIMARY KEY(user_id, id));
    CREATE TABLE wallets(user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
                         credits INTEGER NOT NULL, topups INTEGER NOT NULL DEFAULT 0);
    CREATE TABLE credit_entries(id INTEGER PRIMARY KEY AUTOINCREMENT,
                                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                                delta INTEGER NOT NULL, reason TEXT NOT NULL, model TEXT, created_at TEXT NOT NULL);
    CREATE TABLE welcomes(id INTEGER PRIMARY KEY, email TEXT NOT NULL, name TEXT NOT NULL, received_at REAL NOT NULL);
    )sql",
    R"sql(
    CREATE TABLE provider_tokens(refresh_hash TEXT PRIMARY KEY, provider TEXT NOT NULL,
                                 user_id TEXT REFERENCES users(id) ON DELETE CASCADE, issued_at REAL NOT NULL);
    )sql",
    R"sql(
    CREATE TABLE collection_rows(share_id TEXT NOT NULL, row_id TEXT NOT NULL, fields TEXT NOT NULL,
                                 deleted INTEGER NOT NULL DEFAULT 0, updated_at TEXT NOT NULL DEFAULT '',
                                 PRIMARY KEY(share_id, row_id));
    )sql",
    R"sql(
    CREATE TABLE invites(code TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                         created_at REAL NOT NULL, redeemed_by TEXT, redeemed_at REAL);
    CREATE INDEX invites_by_owner ON invites(owner_id, created_at);
    CREATE TABLE invite_attempts(user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, at REAL NOT NULL);
    CREATE INDEX invite_attempts_by_user ON invite_attempts(user_id, at);
    )sql",
    R"sql(
    CREATE TABLE shared_apps(short_code TEXT PRIMARY KEY, document TEXT NOT NULL, created_at TEXT NOT NULL,
                             client TEXT NOT NULL, inserted_at REAL NOT NULL);
    CREATE INDEX shared_apps_by_client ON shared_apps(client, inserted_at);
    )sql",
    R"sql(
    ALTER TABLE wallets ADD COLUMN updated_at TEXT;
    )sql",
    R"sql(
    CREATE TABLE routes(id INTEGER PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                        message_hash TEXT NOT NULL, paid INTEGER NOT NULL, created_at REAL NOT NULL,
                        used_by INTEGER);
    CREATE INDEX routes_by_user ON routes(user_id, message_hash);
    )sql",
    // What each share and each account holds, kept by the database itself on every write, so a
    // bound is checked without reading every row again; and a share's rows, and its live rows, in
    // the order they were added, which is the order a page walks them, found without reading the
    // rows' fields.
    R"sql(
    CREATE INDEX collection_rows_by_share ON collection_rows(share_id);
    CREATE INDEX collection_rows_live ON collection_rows(share_id, deleted);
    CREATE TABLE share_sizes(share_id TEXT PRIMARY KEY, rows INTEGER NOT NULL, live_rows INTEGER NOT NULL,
                             bytes INTEGER NOT NULL) WITHOUT ROWID;
    INSERT INTO share_sizes
        SELECT share_id, count(*), sum(deleted = 0),
               sum(length(CAST(fields AS BLOB)) + length(CAST(updated_at AS BLOB))) FROM collection_rows
        GROUP BY share_id;
    CREATE TRIGGER collection_rows_added AFTER INSERT ON collection_rows BEGIN
        INSERT OR IGNORE INTO share_sizes VALUES(new.share_id, 0, 0, 0);
        UPDATE share_sizes SET rows = rows + 1, live_rows = live_rows + (new.deleted = 0),
                               bytes = bytes + length(CAST(new.fields AS BLOB)) + length(CAST(new.updated_at AS BLOB))
            WHERE share_id = new.share_id;
    END;
    CREATE TRIGGER collection_rows_changed AFTER UPDATE ON collection_rows BEGIN
        UPDATE share_sizes SET live_rows = live_rows + (new.deleted = 0) - (old.deleted = 0),
                               bytes = bytes + length(CAST(new.fields AS BLOB)) + length(CAST(new.updated_at AS BLOB))
                                             - length(CAST(old.fields AS BLOB)) - length(CAST(old.updated_at AS BLOB))
            WHERE share_id = new.share_id;
    END;
    CREATE TABLE account_sizes(user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
                               rows INTEGER NOT NULL, bytes INTEGER NOT NULL) WITHOUT ROWID;
    INSERT INTO account_sizes
        SELECT user_id, count(*),
               sum(length(CAST(id AS BLOB)) + length(CAST(title AS BLOB)) + length(CAST(time_label AS BLOB)) +
                     length(CAST(platform AS BLOB)) + ifnull(length(CAST(updated_at AS BLOB)), 0) +
                     ifnull(length(CAST(tool AS BLOB)), 0) + ifnull(length(CAST(transcript AS BLOB)), 0) +
                     ifnull(length(CAST(document AS BLOB)), 0)) FROM chats
        GROUP BY user_id;
    CREATE TRIGGER chats_added AFTER INSERT ON chats BEGIN
        INSERT OR IGNORE INTO account_sizes VALUES(new.user_id, 0, 0);
        UPDATE account_sizes SET rows = rows + 1,
            bytes = bytes + length(CAST(new.id AS BLOB)) + length(CAST(new.title AS BLOB)) +
                    length(CAST(new.time_label AS BLOB)) + length(CAST(new.platform AS BLOB)) +
                    ifnull(length(CAST(new.updated_at AS BLOB)), 0) + ifnull(length(CAST(new.tool AS BLOB)), 0) +
                    ifnull(length(CAST(new.transcript AS BLOB)), 0) + ifnull(length(CAST(new.document AS BLOB)), 0)
            WHERE user_id = new.user_id;
    END;
    CREATE TRIGGER chats_changed AFTER UPDATE ON chats BEGIN
        UPDATE account_sizes SET
            bytes = bytes + length(CAST(new.id AS BLOB)) + length(CAST(new.title AS BLOB)) +
                    length(CAST(new.time_label AS BLOB)) + length(CAST(new.platform AS BLOB)) +
                    ifnull(length(CAST(new.updated_at AS BLOB)), 0) + ifnull(length(CAST(new.tool AS BLOB)), 0) +
                    ifnull(length(CAST(new.transcript AS BLOB)), 0) + ifnull(length(CAST(new.document AS BLOB)), 0)
                  - length(CAST(old.id AS BLOB)) - length(CAST(old.title AS BLOB)) -
                    length(CAST(old.time_label AS BLOB)) - length(CAST(old.platform AS BLOB)) -
                    ifnull(length(CAST(old.updated_at AS BLOB)), 0) - ifnull(length(CAST(old.tool AS BLOB)), 0) -
                    ifnull(length(CAST(old.transcript AS BLOB)), 0) - ifnull(length(CAST(old.document AS BLOB)), 0)
            WHERE user_id = new.user_id;
    END;
    CREATE TRIGGER chats_removed AFTER DELETE ON chats BEGIN
        UPDATE account_sizes SET rows = rows - 1,
            bytes = bytes - length(CAST(old.id AS BLOB)) - length(CAST(old.title AS BLOB)) -
                    length(CAST(old.time_label AS BLOB)) - length(CAST(old.platform AS BLOB)) -
                    ifnull(length(CAST(old.updated_at AS BLOB)), 0) - ifnull(length(CAST(old.tool AS BLOB)), 0) -
                    ifnull(length(CAST(old.transcript AS BLOB)), 0) - ifnull(length(CAST(old.document AS BLOB)), 0)
            WHERE user_id = old.user_id;
    END;
    )sql",
};
// A migration added without its schema number would never run.
static_assert(std::size(migrations) == Store::schemaVersion);

// The type held by the value picks the SQLite type, and index counts from 1 as SQLite's parameters
// do.
void bind(sqlite3_stmt* statement, int index, const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        sqlite3_bind_null(statement, index);
    else if (const auto* number = std::get_if<std::int64_t>(&value))
        sqlite3_bind_int64(statement, index, *number);
    else if (const auto* real = std::get_if<double>(&value))
        sqlite3_bind_double(statement, index, *real);
    else {
        const std::string& text = std::get<std::string>(value);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string need not outlive
        // the call. The size is given in bytes, so SQLite does not look for a terminating zero.
        sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
}

// The stored type, not the caller, decides which alternative comes back, so a std::get on the
// result must match it: count(*) gives a std::int64_t, while a REAL column gives a double even for
// a whole number such as 5.
SqlValue column(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_NULL: return nullptr;
    default: {
        // Text and blobs both end up here as strings. sqlite3_column_text has to come before
        // sqlite3_column_bytes, because fetching the text may convert the value and change its
        // length.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
    }
}

} // namespace

Store::Store(const std::filesystem::path& file)
{
    // The database holds sessions and codes: made readable by the owner alone whatever the umask.
    // SQLite gives its journal files the mode of the database file. A database in memory has no
    // file, and making one would leave a stray ":memory:" in the working folder.
    if (const int descriptor = file == ":memory:"
                                   ? -1
                                   : ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
        descriptor >= 0) {
        ::fchmod(descriptor, S_IRUSR | S_IWUSR);
        ::close(descriptor);
    }
    // SQLITE_OPEN_FULLMUTEX has SQLite serialize calls on the connection itself, below the locking
    // done by m_mutex.
    if (sqlite3_open_v2(file.c_str(), &m_database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when opening fails, and it must still be closed here,
        // since the destructor does not run for an object whose constructor throws. The message is
        // copied first because it belongs to the handle; a null handle means there was no memory
        // for one.
        const std::string message = m_database ? sqlite3_errmsg(m_database) : "out of memory";
        sqlite3_close(m_database);
        throw StoreError("Could not open the database " + file.string() + ": " + message);
    }
    // A statement that meets another connection's lock keeps trying for up to 5000 milliseconds
    // before it fails as busy.
    sqlite3_busy_timeout(m_database, 5000);
    query("PRAGMA journal_mode=WAL");
    // With the write-ahead log a commit then only appends to the log; the log is synced when it is
    // written back. A crash of the machine may lose the last commits but never corrupts the file,
    // and no commit waits for the disk on the way to an answer.
    execute("PRAGMA synchronous=NORMAL");
    execute("PRAGMA foreign_keys=ON");
    migrate();
}

// The statements go first: sqlite3_close refuses to close a connection that still has unfinalized
// ones.
Store::~Store()
{
    forgetStatements();
    sqlite3_close(m_database);
}

// Each pointer handed out by prepared is dead after this, so none may be used again without asking
// prepared for it anew.
void Store::forgetStatements()
{
    for (const auto& [sql, statement] : m_statements)
        sqlite3_finalize(statement);
    m_statements.clear();
}

// Statements are kept by their exact SQL text, so a caller that binds its values reuses one
// statement, while one that writes them into the text takes a new place each time. Only the first
// statement of the text is compiled; a script of several needs sqlite3_exec. The pointer stays
// owned by m_statements.
sqlite3_stmt* Store::prepared(const std::string& sql)
{
    if (const auto kept = m_statements.find(sql); kept != m_statements.end())
        return kept->second;
    // A full cache is emptied as a whole instead of dropping single entries; statements still in
    // use are simply compiled again when next asked for.
    if (m_statements.size() >= mostKeptStatements)
        forgetStatements();
    // The persistent flag tells SQLite that the statement will be kept for long and used many
    // times.
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(m_database, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &statement,
                           nullptr) != SQLITE_OK) {
        // A failed compilation leaves the pointer null, and finalizing null does nothing.
        sqlite3_finalize(statement);
        throw StoreError(std::string("Could not prepare a statement: ") + sqlite3_errmsg(m_database));
    }
    m_statements.emplace(sql, statement);
    return statement;
}

// user_version holds the number of migrations already applied, and a new database starts at 0. A
// file at version 6 runs the entries at index 6 and 7 and ends at 8; one already at schemaVersion
// runs none.
void Store::migrate()
{
    const auto rows = query("PRAGMA user_version");
    const auto version = static_cast<int>(std::get<std::int64_t>(rows.at(0).at(0)));
    // A schema from a later server is refused, because the statements here may not fit its tables.
    if (version > schemaVersion)
        throw StoreError("The database was written by a newer server (schema " + std::to_string(version) + ").");
    for (int next = version; next < schemaVersion; ++next) {
        // Each step commits its schema change and its new number together. If a step fails, both
        // are rolled back and the earlier steps stand, so the next start takes up at the one that
        // failed.
        transaction([&] {
            char* error = nullptr;
            // A migration is a script of many statements, which sqlite3_exec runs in turn.
            if (sqlite3_exec(m_database, migrations[next], nullptr, nullptr, &error) != SQLITE_OK) {
                // The text is copied before it is freed, since SQLite allocated it and the
                // exception needs it afterwards.
                const std::string message = error ? error : "unknown error";
                sqlite3_free(error);
                throw StoreError("Could not bring the database to schema " + std::to_string(next + 1) + ": " + message);
            }
            execute("PRAGMA user_version=" + std::to_string(next + 1));
        });
    }
}

// Holds the whole result in memory at once; for a large one, each passes the rows on singly.
std::vector<SqlRow> Store::query(const std::string& sql, const std::vector<SqlValue>& parameters)
{
    std::vector<SqlRow> rows;
    run(sql, parameters, [&](SqlRow& row) {
        // The row can be moved from because run builds a new one for every step.
        rows.push_back(std::move(row));
        return true;
    });
    return rows;
}

// Stops as soon as visit returns false. The mutex stays locked for the whole walk, so a slow visit
// holds up other threads. visit must not run the same SQL text on this store, as that would reset
// the very statement being walked.
void Store::each(const std::string& sql, const std::vector<SqlValue>& parameters,
                 const std::function<bool(SqlRow&)>& visit)
{
    run(sql, parameters, visit);
}

// The empty visitor makes run skip over rows without reading them. The number returned is that of
// the latest INSERT, UPDATE or DELETE on the connection, so it tells nothing after a statement of
// another kind; rows changed by triggers are not counted in it.
std::int64_t Store::execute(const std::string& sql, const std::vector<SqlValue>& parameters)
{
    return run(sql, parameters, nullptr);
}

// Commits when work returns, an early return included, and rolls back when it throws. It cannot be
// nested: SQLite refuses a BEGIN inside an open transaction, which would surface as a StoreError
// within the outer work.
void Store::transaction(const std::function<void()>& work)
{
    // The connection is shared, so without this lock a statement from another thread would become
    // part of this transaction and be committed or rolled back with it.
    std::lock_guard lock(m_mutex);
    // IMMEDIATE takes the database's write lock at the start, so what work reads cannot be changed
    // by another connection before it writes.
    execute("BEGIN IMMEDIATE");
    try {
        work();
    } catch (...) {
        execute("ROLLBACK");
        // The caller gets the exception that work threw, after its changes have been undone.
        throw;
    }
    execute("COMMIT");
}

// Steps through the statement to its end, or until visit asks to stop, and leaves it ready for its
// next use.
std::int64_t Store::run(const std::string& sql, const std::vector<SqlValue>& parameters,
                        const std::function<bool(SqlRow&)>& visit)
{
    std::lock_guard lock(m_mutex);
    sqlite3_stmt* statement = prepared(sql);
    // Reset however the run ends: a kept statement left part-read would hold its read of the
    // database open, and its bound values would stay until its next use.
    const auto reset = [](sqlite3_stmt* used) {
        sqlite3_reset(used);
        sqlite3_clear_bindings(used);
    };
    // Declared after the lock, so it is destroyed before it and the reset still happens under the
    // mutex. It stands before the binding so that an exception from there on also resets the
    // statement.
    std::unique_ptr<sqlite3_stmt, decltype(reset)> resetting(statement, reset);
    // parameters[0] goes to the first question mark, which SQLite numbers 1. A parameter left
    // without a value reads as NULL, because the bindings were cleared after the last use.
    for (std::size_t index = 0; index < parameters.size(); ++index)
        bind(statement, static_cast<int>(index + 1), parameters[index]);
    for (;;) {
        // Each step gives one row or reports the end; any other result, such as a broken
        // constraint or a lock that outlasted the busy timeout, is an error.
        const int result = sqlite3_step(statement);
        if (result == SQLITE_DONE)
            break;
        if (result != SQLITE_ROW)
            throw StoreError(std::string("A statement failed: ") + sqlite3_errmsg(m_database));
        if (visit) {
            SqlRow row;
            for (int index = 0; index < sqlite3_column_count(statement); ++index)
                row.push_back(column(statement, index));
            // Stopping here leaves the statement part-read, which the reset at the end of the
            // scope puts right.
            if (!visit(row))
                break;
        }
    }
    // Read while the mutex is still held, so that a statement from another thread cannot replace
    // the count first.
    return sqlite3_changes64(m_database);
}

} // namespace tarvik::backend
