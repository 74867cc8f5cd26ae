/*
 * Answers reads, inserts and updates of the rows of shared collections, each request confined to
 * the one share it names. `handle` picks the path by method and counts writes against the client's
 * hourly allowance before their bodies are parsed. The helpers check input as they go and throw a
 * `Refusal` at the first fault, which `handle` turns into the answer. A write runs in a
 * transaction that compares the share's totals before and after it, so passing a limit undoes the
 * write. Values reach the database as bound parameters, and column names enter the SQL text just
 * after matching a fixed name.
 */
#include "TarvikBackend/CollectionRows.hpp"

#include "TarvikBackend/Pages.hpp"
#include "TarvikBackend/Refusal.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarvik::backend {
namespace {

// Serves as the list of known columns for reads and inserts, and its order is the order of the
// columns in an answer to "*". Names from here are put into SQL text and JSON keys without quoting
// or escaping, so they must stay plain identifiers.
constexpr std::array<std::string_view, 5> shareRowColumns{"share_id", "row_id", "fields", "deleted", "updated_at"};

Refusal shareRowsParseError(std::string message)
{
    return {400, "PGRST100", std::move(message)};
}

// Ids are kept in their upper-case form, so either case names the same row.
std::string shareUuidText(std::string_view text)
{
    const auto uuid = Uuid::parse(text);
    if (!uuid)
        throw Refusal{400, "22P02", "invalid input syntax for type uuid: \"" + std::string(text) + "\""};
    return uuid->string();
}

// Just these two lower-case spellings pass; "TRUE", "t" and "1" are refused.
bool shareBooleanText(std::string_view text)
{
    if (text == "true" || text == "false")
        return text == "true";
    throw Refusal{400, "22P02", "invalid input syntax for type boolean: \"" + std::string(text) + "\""};
}

// The filters of a read or an update: exactly one "share_id=eq.<uuid>", and at most one
// "row_id=eq.<uuid>" and one "deleted=eq.<boolean>". Nothing else narrows or widens a request, so
// no request reaches past the share it names.
struct ShareFilters {
    std::string shareID;
    std::optional<std::string> rowID;
    std::optional<bool> deleted;

    // Appends the values in the order of the question marks. The list may already hold values for
    // marks that come earlier in the statement, so the clause must be placed after those and
    // before any that follow.
    std::string where(std::vector<SqlValue>& parameters) const
    {
        std::string clause = " WHERE share_id = ?";
        parameters.emplace_back(shareID);
        if (rowID) {
            clause += " AND row_id = ?";
            parameters.emplace_back(*rowID);
        }
        if (deleted) {
            clause += " AND deleted = ?";
            // The flag is stored as the integer 0 or 1, so it is compared as one.
            parameters.emplace_back(std::int64_t{*deleted ? 1 : 0});
        }
        return clause;
    }
};

ShareFilters shareFiltersOf(const ServerRequest& request, bool reading)
{
    // Kept apart from the result until the end, because the plain string there could not tell a
    // missing share from one given.
    std::optional<std::string> shareID;
    ShareFilters filters;
    for (const auto& [key, value] : request.query) {
        // These belong to paging and column choice and are read elsewhere. On an update they are
        // not skipped and so are refused like any unknown key, instead of being silently ignored.
        if (reading && (key == "select" || key == "limit" || key == "offset"))
            continue;
        const bool known = key == "share_id" || key == "row_id" || key == "deleted";
        if (!known)
            throw shareRowsParseError("\"" + key + "\" is not a filter of " + std::string(CollectionRows::table) +
                                      ": only share_id, row_id and deleted, each once with eq.");
        if (!value.starts_with("eq."))
            throw shareRowsParseError("The filter on " + key + " must be eq.<value>.");
        // The check above ensures the three characters are there: "eq.true" leaves "true".
        const std::string_view operand = std::string_view(value).substr(3);
        // A second value is refused rather than letting the last one win, so the share or row
        // meant is never in doubt.
        const bool repeated = (key == "share_id" && shareID) || (key == "row_id" && filters.rowID) ||
                              (key == "deleted" && filters.deleted);
        if (repeated)
            throw shareRowsParseError("The filter on " + key + " is given twice.");
        if (key == "share_id")
            shareID = shareUuidText(operand);
        else if (key == "row_id")
            filters.rowID = shareUuidText(operand);
        else
            filters.deleted = shareBooleanText(operand);
    }
    // Without a share the request would range over the rows of all shares, so this ends it before
    // any SQL is built.
    if (!shareID)
        throw Refusal{403, "42501",
                      "Every request to " + std::string(CollectionRows::table) +
                          " names its share: share_id=eq.<uuid>."};
    filters.shareID = std::move(*shareID);
    return filters;
}

std::vector<std::string_view> shareRowsSelected(const ServerRequest& request)
{
    const std::string select = request.queryItem("select").value_or("*");
    if (select == "*")
        return {shareRowColumns.begin(), shareRowColumns.end()};
    std::vector<std::string_view> names;
    // The bound includes the end of the text so that an empty last name is seen and refused:
    // "fields," has 7 characters, and at start 7 the name is empty. For "row_id,fields" the names
    // end at 6 and 13, and the next start of 14 ends the loop.
    for (std::size_t start = 0; start <= select.size();) {
        const auto end = std::min(select.find(',', start), select.size());
        const std::string_view name = std::string_view(select).substr(start, end - start);
        // The view kept is the one from the constant list, not the one into `select`, which is
        // gone when the function returns.
        const auto column = std::find(shareRowColumns.begin(), shareRowColumns.end(), name);
        if (column == shareRowColumns.end())
            throw Refusal{400, "42703",
                          "column " + std::string(CollectionRows::table) + "." + std::string(name) + " does not exist"};
        // A column asked for again adds nothing to the answer, only work reading it again.
        if (std::find(names.begin(), names.end(), *column) == names.end())
            names.push_back(*column);
        start = end + 1;
    }
    return names;
}

// A column's value as JSON text. The fields are this server's own writing of an object it checked
// on the way in, so they go out as stored: reading them back and writing them again would only
// cost more.
void appendShareRowCell(std::string& text, std::string_view column, const SqlValue& value)
{
    // The flag comes out of the database as an integer and the other columns as text; `std::get`
    // throws if a column holds another type. Text other than the fields is dumped as a JSON
    // string, which escapes it.
    if (column == "deleted")
        text += std::get<std::int64_t>(value) != 0 ? "true" : "false";
    else if (column == "fields")
        text += std::get<std::string>(value);
    else
        text += json::dump(json::Value(std::get<std::string>(value)));
}

bool countAsked(const ServerRequest& request)
{
    // The planned and estimated forms are answered with the exact count as well. The header may
    // come several times; one match in any of them is enough.
    return std::any_of(request.headers.begin(), request.headers.end(), [](const http::Header& header) {
        return http::sameHeaderName(header.name, "prefer") &&
               (header.value.find("count=exact") != std::string::npos ||
                header.value.find("count=planned") != std::string::npos ||
                header.value.find("count=estimated") != std::string::npos);
    });
}

// One page of the share's rows in the order they were added (the order a shared list shows them
// in), written as they are read: an answer never holds more than a page, however large the share.
ServerResponse readShareRows(Store& store, const ServerRequest& request, const PageLimits& page)
{
    // The filters and columns are checked before the store is touched, so a malformed request
    // costs no query.
    const ShareFilters filters = shareFiltersOf(request, true);
    const auto names = shareRowsSelected(request);
    const RowWindow window = requestedRows(request);
    std::string list;
    for (std::string_view name : names)
        list += (list.empty() ? "" : ", ") + std::string(name);
    std::vector<SqlValue> parameters;
    const std::string where = filters.where(parameters);
    std::optional<std::int64_t> total;
    if (countAsked(request)) {
        // Runs before the page's own two values are appended to `parameters`, as this statement
        // has marks for the filters alone. The total covers the filtered rows, not the whole
        // share.
        total = std::get<std::int64_t>(
            store.query("SELECT count(*) FROM collection_rows" + where, parameters).at(0).at(0));
        // An offset equal to the total is still allowed and gives an empty page: with 10 rows, 10
        // passes and 11 is refused. Without a count asked for, an offset past the end is not
        // noticed and gives an empty list.
        if (window.first > *total)
            throw Refusal{416,
                          "PGRST103",
                          "Requested range not satisfiable",
                          "An offset of " + std::to_string(window.first) + " was requested, but there are only " +
                              std::to_string(*total) + " rows.",
                          {{"Content-Range", "*/" + std::to_string(*total)}}};
    }
    const auto most = static_cast<std::int64_t>(page.rows);
    // The limit goes in before the offset, matching the order of the marks in the statement. A
    // missing limit becomes the page size and a larger one is cut to it: with a page of 1000 rows,
    // 5000 asked gives 1000.
    parameters.emplace_back(std::min(window.count.value_or(most), most));
    parameters.emplace_back(window.first);
    PageText text(page.bytes);
    std::string object;
    store.each("SELECT " + list + " FROM collection_rows" + where + " ORDER BY rowid LIMIT ? OFFSET ?", parameters,
               [&](SqlRow& row) {
                   // The string is reused from row to row, so it is started afresh here. Its
                   // values stand in the order of `names`, which is also the order of the selected
                   // columns, so one index serves both.
                   object = "{";
                   for (std::size_t index = 0; index < names.size(); ++index) {
                       object += (index > 0 ? ",\"" : "\"") + std::string(names[index]) + "\":";
                       appendShareRowCell(object, names[index], row[index]);
                   }
                   object += "}";
                   return text.add(object);
               });
    // Taken before `finish` gives up the text, and counted from the page itself, since it may hold
    // fewer rows than the limit allows.
    const std::size_t rows = text.rows();
    // Compares the page with the total, not with the rows after the offset. The last 5 of 10 rows
    // therefore answer 206 too, and without a count the answer is 200.
    const bool partial = total && static_cast<std::int64_t>(rows) < *total;
    return {partial ? 206 : 200,
            {{"content-type", "application/json"}, {"Content-Range", contentRange(window.first, rows, total)}},
            std::move(text).finish()};
}

json::Value shareRowBody(const ServerRequest& request)
{
    auto body = json::parseOrNothing(request.body);
    // A list is refused as well, so one request writes at most one row.
    if (!body || !body->is_object())
        throw Refusal{400, "PGRST102", "The body must be one JSON object."};
    return std::move(*body);
}

// The row's fields as stored: one JSON object of bounded size.
std::string shareFieldsText(const json::Value& fields)
{
    if (!fields.is_object())
        throw Refusal{400, "22P02", "fields must be a JSON object."};
    // The limit is measured on the text as it will be stored, so spaces between the members of the
    // request do not count.
    std::string text = json::dump(fields);
    if (text.size() > CollectionRows::maxFieldsBytes)
        throw Refusal{413, "54000", "A row's fields hold at most 64 KiB."};
    return text;
}

// `column` is used just to name the member in the error.
std::string shareTextOf(const json::Value& value, std::string_view column)
{
    if (!value.is_string())
        throw Refusal{400, "22P02", std::string(column) + " must be a text."};
    return value.get<std::string>();
}

std::string shareTimeTextOf(const json::Value& value)
{
    std::string text = shareTextOf(value, "updated_at");
    // The kind and the length are what is checked here; the text is then stored as the client
    // wrote it. The length is counted in bytes.
    if (text.size() > CollectionRows::maxTimeTextBytes)
        throw Refusal{400, "22007", "updated_at must be a time, at most 64 characters."};
    return text;
}

bool shareFlagOf(const json::Value& value)
{
    // Just JSON booleans pass: 0, 1 and "true" are refused, unlike in the filters, where the value
    // arrives as text.
    if (!value.is_boolean())
        throw Refusal{400, "22P02", "deleted must be a boolean."};
    return value.get<bool>();
}

// What one share's rows hold, as the database keeps it on every write.
struct ShareHolds {
    std::int64_t rows = 0;
    std::int64_t liveRows = 0;
    std::int64_t bytes = 0;
};

ShareHolds shareHolds(Store& store, const std::string& shareID)
{
    const auto rows = store.query("SELECT rows, live_rows, bytes FROM share_sizes WHERE share_id = ?", {shareID});
    // A share without an entry holds nothing yet, so its first row is measured against zeros.
    if (rows.empty())
        return {};
    return {std::get<std::int64_t>(rows[0][0]), std::get<std::int64_t>(rows[0][1]), std::get<std::int64_t>(rows[0][2])};
}

// Run inside the write's transaction, so a write that takes the share past a bound is undone. A
// write that makes the share no larger always passes, so a share already past a lowered bound
// still takes its rows' changes.
void refuseOverfullShare(Store& store, const std::string& shareID, const ShareHolds& before, const TableLimits& limits)
{
    // Read again after the write and within the same transaction, so it includes what the write
    // has just changed.
    const ShareHolds after = shareHolds(store, shareID);
    // Growth is tested first, then the limit. With a limit of 100, going from 99 to 100 passes and
    // from 100 to 101 is refused, while a share at 120 may stay there or shrink. A value above the
    // earlier total is not negative, so the cast keeps it.
    const auto past = [](std::int64_t was, std::int64_t is, std::size_t most) {
        return is > was && static_cast<std::uint64_t>(is) > most;
    };
    // Marking a deleted row live again raises this number without adding a row, so an update can
    // be refused here as well as an insert.
    if (past(before.liveRows, after.liveRows, limits.shareRows))
        throw Refusal{413, "54000",
                      "The share's row limit was met: a share holds at most " + std::to_string(limits.shareRows) +
                          " live rows."};
    // Deleted rows stay (only marked so), so they are bounded too, or marking rows deleted would
    // fill a share without end.
    if (past(before.rows, after.rows, 2 * limits.shareRows))
        throw Refusal{413, "54000",
                      "The share's row limit was met: a share holds at most " + std::to_string(2 * limits.shareRows) +
                          " rows, deleted ones counted."};
    if (past(before.bytes, after.bytes, limits.shareBytes))
        throw Refusal{413, "54000",
                      "The share's byte limit was met: a share's rows hold at most " +
                          std::to_string(limits.shareBytes) + " bytes."};
}

ServerResponse insertShareRow(Store& store, const ServerRequest& request, const TableLimits& limits)
{
    if (!request.query.empty())
        throw shareRowsParseError("A new row takes no query items.");
    const json::Value body = shareRowBody(request);
    // Unknown names are refused rather than dropped, so a misspelt column does not pass as a
    // successful write.
    for (const auto& [name, value] : body.items()) {
        if (std::find(shareRowColumns.begin(), shareRowColumns.end(), name) == shareRowColumns.end())
            throw Refusal{400, "PGRST204", "Could not find the '" + name + "' column of 'collection_rows'"};
    }
    // Null means that the member is missing. A member whose value is JSON null gives a pointer,
    // and the type checks below then refuse it.
    const auto member = [&](std::string_view name) -> const json::Value* {
        const auto found = body.find(name);
        return found == body.end() ? nullptr : &*found;
    };
    if (!member("share_id") || !member("row_id"))
        throw Refusal{400, "23502", "A row names its share_id and its row_id."};
    const std::string shareID = shareUuidText(shareTextOf(*member("share_id"), "share_id"));
    const std::string rowID = shareUuidText(shareTextOf(*member("row_id"), "row_id"));
    // Columns left out get a value here instead of in the database: an empty object, not deleted,
    // and an empty time.
    const std::string fields = member("fields") ? shareFieldsText(*member("fields")) : "{}";
    const bool deleted = member("deleted") && shareFlagOf(*member("deleted"));
    const std::string updatedAt = member("updated_at") ? shareTimeTextOf(*member("updated_at")) : "";
    // Merging happens just when the client asks for it; otherwise an existing row is left as it is
    // and the request is refused.
    bool merge = false;
    for (const http::Header& header : request.headers) {
        if (http::sameHeaderName(header.name, "prefer") &&
            header.value.find("resolution=merge-duplicates") != std::string::npos)
            merge = true;
    }
    store.transaction([&] {
        const ShareHolds before = shareHolds(store, shareID);
        // A merge replaces all three columns, those left out of the request included: a body with
        // just the ids and "deleted" sets the fields of an existing row to "{}". To change one
        // column alone, `updateShareRow` is the way.
        const auto written = store.query(
            "INSERT INTO collection_rows(share_id, row_id, fields, deleted, updated_at) VALUES(?, ?, ?, ?, ?) "
            "ON CONFLICT(share_id, row_id) DO " +
                std::string(merge ? "UPDATE SET fields = excluded.fields, deleted = excluded.deleted, "
                                    "updated_at = excluded.updated_at"
                                  : "NOTHING") +
                " RETURNING row_id",
            {shareID, rowID, fields, std::int64_t{deleted ? 1 : 0}, updatedAt});
        // "DO NOTHING" returns no row, which is how a duplicate shows; an insert or a merge
        // returns one.
        if (written.empty())
            throw Refusal{409, "23505", "duplicate key value violates unique constraint \"collection_rows_pkey\""};
        // Must stay inside the transaction: the exception leaves the block before it completes,
        // and the row is not kept.
        refuseOverfullShare(store, shareID, before, limits);
    });
    return {201, {}, {}};
}

// The application changes one row at a time; a change of a whole share would rewrite every row of
// it in one request, holding the database for everyone else meanwhile.
ServerResponse updateShareRow(Store& store, const ServerRequest& request, const TableLimits& limits)
{
    const ShareFilters filters = shareFiltersOf(request, false);
    // A "deleted" filter may stand beside the row's id; the change then applies just if the row is
    // in that state.
    if (!filters.rowID)
        throw Refusal{400, "21000",
                      "A change of " + std::string(CollectionRows::table) +
                          " is limited to one row: it names its row with row_id=eq.<uuid>."};
    const json::Value body = shareRowBody(request);
    std::string assignments;
    std::vector<SqlValue> parameters;
    // Each turn adds one value and one "name = ?" so the two lists stay in step. The name goes
    // into the SQL text as it is, which holds because the branches above have matched it against a
    // fixed word or thrown.
    for (const auto& [name, value] : body.items()) {
        if (name == "fields")
            parameters.emplace_back(shareFieldsText(value));
        else if (name == "deleted")
            parameters.emplace_back(std::int64_t{shareFlagOf(value) ? 1 : 0});
        else if (name == "updated_at")
            parameters.emplace_back(shareTimeTextOf(value));
        else
            throw Refusal{400, "PGRST204", "'" + name + "' cannot be changed: only fields, deleted and updated_at."};
        assignments += (assignments.empty() ? "" : ", ") + name + " = ?";
    }
    // An empty object changes nothing and is answered like any other update, without a statement
    // that would have no assignments.
    if (!assignments.empty()) {
        // Adds the filter values after the assigned ones, as their marks come later. For
        // {"deleted": true} the statement is "SET deleted = ? WHERE share_id = ? AND row_id = ?"
        // with 1, the share and the row.
        const std::string where = filters.where(parameters);
        store.transaction([&] {
            const ShareHolds before = shareHolds(store, filters.shareID);
            store.execute("UPDATE collection_rows SET " + assignments + where, parameters);
            refuseOverfullShare(store, filters.shareID, before, limits);
        });
    }
    // The number of rows changed is not looked at, so a row that does not exist gets this answer
    // too.
    return {204, {}, {}};
}

} // namespace

ServerResponse CollectionRows::handle(const ServerRequest& request)
{
    try {
        // Reads go ahead of the counting, so they do not use up the client's allowance for writes.
        if (request.method == "GET")
            return readShareRows(m_store, request, m_limits.page);
        if (request.method != "POST" && request.method != "PATCH")
            // Rows are never removed: a deleted row is one marked so.
            throw Refusal{405, "PGRST117", "Unsupported HTTP method: " + request.method};
        // Counted before the body is looked at, so a write refused later, for bad JSON or a full
        // share, still uses the allowance.
        if (auto refused = countWrite(request.clientAddress, request.body.size()))
            throw std::move(*refused);
        if (request.method == "POST")
            return insertShareRow(m_store, request, m_limits);
        return updateShareRow(m_store, request, m_limits);
    } catch (const Refusal& refused) {
        // Just refusals are turned into answers here; any other exception passes on to the caller.
        return refusalAnswer(refused);
    }
}

std::optional<Refusal> CollectionRows::countWrite(const std::string& client, std::size_t bytes)
{
    constexpr double hour = 3600;
    const double now = m_clock.now().unixSeconds();
    // Held to the end, since `count` below refers into the table and another request's clean-up
    // could remove entries.
    std::lock_guard lock(m_mutex);
    // The counts of clients whose hour is over go, so the table holds only this hour's clients.
    if (m_writes.size() >= 4096)
        std::erase_if(m_writes, [&](const auto& entry) { return now - entry.second.since >= hour; });
    // Keeps an entry that is already there; a new client starts with zeros and its hour begins
    // now.
    WriteCount& count = m_writes.try_emplace(client, WriteCount{now, 0, 0}).first->second;
    // The hour runs from the client's first counted write, not from the clock's full hour, and
    // starts over with the first write after it has passed.
    if (now - count.since >= hour)
        count = {now, 0, 0};
    const auto refusal = [&](const std::string& what) {
        // The cast drops the fraction and the added second makes up for it, so a client that waits
        // this long does not come back too early. With `since` at 1000 and now at 1600.5, 2999.5
        // seconds remain and 3000 are given.
        const auto wait = static_cast<long long>(count.since + hour - now) + 1;
        return Refusal{429,
                       "53400",
                       "The write limit was met: one client writes at most " + what +
                           " of shared rows an hour. Try again later.",
                       {},
                       {{"Retry-After", std::to_string(wait)}}};
    };
    if (count.writes >= m_limits.shareWritesPerHour)
        return refusal(std::to_string(m_limits.shareWritesPerHour) + " rows");
    // Compares with what is left instead of adding to the count, so a large body cannot overflow
    // the sum, and the minimum keeps the difference from going below zero. With a limit of 1000
    // and 900 used, 100 bytes pass and 101 are refused.
    if (bytes > m_limits.shareWriteBytesPerHour - std::min(count.bytes, m_limits.shareWriteBytesPerHour))
        return refusal(std::to_string(m_limits.shareWriteBytesPerHour) + " bytes");
    // Reached when both limits hold, so refused attempts neither add to the counts nor lengthen
    // the wait.
    ++count.writes;
    count.bytes += bytes;
    return std::nullopt;
}

} // namespace tarvik::backend
