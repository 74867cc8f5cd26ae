#include "TarvikBackend/CollectionRows.hpp"

#include "TarvikBackend/Refusal.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tarvik::backend {
namespace {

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
            parameters.emplace_back(std::int64_t{*deleted ? 1 : 0});
        }
        return clause;
    }
};

ShareFilters shareFiltersOf(const ServerRequest& request, bool reading)
{
    std::optional<std::string> shareID;
    ShareFilters filters;
    for (const auto& [key, value] : request.query) {
        if (reading && key == "select")
            continue;
        const bool known = key == "share_id" || key == "row_id" || key == "deleted";
        if (!known)
            throw shareRowsParseError("\"" + key + "\" is not a filter of " + std::string(CollectionRows::table) +
                                      ": only share_id, row_id and deleted, each once with eq.");
        if (!value.starts_with("eq."))
            throw shareRowsParseError("The filter on " + key + " must be eq.<value>.");
        const std::string_view operand = std::string_view(value).substr(3);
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
    for (std::size_t start = 0; start <= select.size();) {
        const auto end = std::min(select.find(',', start), select.size());
        const std::string_view name = std::string_view(select).substr(start, end - start);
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

json::Value shareRowCell(std::string_view column, const SqlValue& value)
{
    if (column == "deleted")
        return std::get<std::int64_t>(value) != 0;
    if (column == "fields")
        return json::parse(std::get<std::string>(value));
    return std::get<std::string>(value);
}

ServerResponse readShareRows(Store& store, const ServerRequest& request)
{
    const ShareFilters filters = shareFiltersOf(request, true);
    const auto names = shareRowsSelected(request);
    std::string list;
    for (std::string_view name : names)
        list += (list.empty() ? "" : ", ") + std::string(name);
    std::vector<SqlValue> parameters;
    const std::string where = filters.where(parameters);
    json::Value rows = json::Value::array();
    for (const SqlRow& row :
         store.query("SELECT " + list + " FROM collection_rows" + where + " ORDER BY rowid", parameters)) {
        json::Value object = json::Value::object();
        for (std::size_t index = 0; index < names.size(); ++index)
            object[std::string(names[index])] = shareRowCell(names[index], row[index]);
        rows.push_back(std::move(object));
    }
    return ServerResponse::json(200, rows);
}

json::Value shareRowBody(const ServerRequest& request)
{
    auto body = json::parseOrNothing(request.body);
    if (!body || !body->is_object())
        throw Refusal{400, "PGRST102", "The body must be one JSON object."};
    return std::move(*body);
}

// The row's fields as stored: one JSON object of bounded size.
std::string shareFieldsText(const json::Value& fields)
{
    if (!fields.is_object())
        throw Refusal{400, "22P02", "fields must be a JSON object."};
    std::string text = json::dump(fields);
    if (text.size() > CollectionRows::maxFieldsBytes)
        throw Refusal{413, "54000", "A row's fields hold at most 64 KiB."};
    return text;
}

std::string shareTextOf(const json::Value& value, std::string_view column)
{
    if (!value.is_string())
        throw Refusal{400, "22P02", std::string(column) + " must be a text."};
    return value.get<std::string>();
}

std::string shareTimeTextOf(const json::Value& value)
{
    std::string text = shareTextOf(value, "updated_at");
    if (text.size() > CollectionRows::maxTimeTextBytes)
        throw Refusal{400, "22007", "updated_at must be a time, at most 64 characters."};
    return text;
}

bool shareFlagOf(const json::Value& value)
{
    if (!value.is_boolean())
        throw Refusal{400, "22P02", "deleted must be a boolean."};
    return value.get<bool>();
}

// Run inside the write's transaction, so a write that would pass the bound is undone.
void refuseOverfullShare(Store& store, const std::string& shareID)
{
    const SqlRow counts =
        store
            .query("SELECT count(*), count(*) FILTER (WHERE deleted = 0) FROM collection_rows WHERE share_id = ?",
                   {shareID})
            .at(0);
    if (static_cast<std::size_t>(std::get<std::int64_t>(counts.at(1))) > CollectionRows::maxLiveRows)
        throw Refusal{413, "54000", "A share holds at most 10,000 live rows."};
    if (static_cast<std::size_t>(std::get<std::int64_t>(counts.at(0))) > CollectionRows::maxRowsInAll)
        throw Refusal{413, "54000", "A share holds at most 20,000 rows, deleted ones counted."};
}

ServerResponse insertShareRow(Store& store, const ServerRequest& request)
{
    if (!request.query.empty())
        throw shareRowsParseError("A new row takes no query items.");
    const json::Value body = shareRowBody(request);
    for (const auto& [name, value] : body.items()) {
        if (std::find(shareRowColumns.begin(), shareRowColumns.end(), name) == shareRowColumns.end())
            throw Refusal{400, "PGRST204", "Could not find the '" + name + "' column of 'collection_rows'"};
    }
    const auto member = [&](std::string_view name) -> const json::Value* {
        const auto found = body.find(name);
        return found == body.end() ? nullptr : &*found;
    };
    if (!member("share_id") || !member("row_id"))
        throw Refusal{400, "23502", "A row names its share_id and its row_id."};
    const std::string shareID = shareUuidText(shareTextOf(*member("share_id"), "share_id"));
    const std::string rowID = shareUuidText(shareTextOf(*member("row_id"), "row_id"));
    const std::string fields = member("fields") ? shareFieldsText(*member("fields")) : "{}";
    const bool deleted = member("deleted") && shareFlagOf(*member("deleted"));
    const std::string updatedAt = member("updated_at") ? shareTimeTextOf(*member("updated_at")) : "";
    bool merge = false;
    for (const http::Header& header : request.headers) {
        if (http::sameHeaderName(header.name, "prefer") &&
            header.value.find("resolution=merge-duplicates") != std::string::npos)
            merge = true;
    }
    store.transaction([&] {
        const auto written = store.query(
            "INSERT INTO collection_rows(share_id, row_id, fields, deleted, updated_at) VALUES(?, ?, ?, ?, ?) "
            "ON CONFLICT(share_id, row_id) DO " +
                std::string(merge ? "UPDATE SET fields = excluded.fields, deleted = excluded.deleted, "
                                    "updated_at = excluded.updated_at"
                                  : "NOTHING") +
                " RETURNING row_id",
            {shareID, rowID, fields, std::int64_t{deleted ? 1 : 0}, updatedAt});
        if (written.empty())
            throw Refusal{409, "23505", "duplicate key value violates unique constraint \"collection_rows_pkey\""};
        refuseOverfullShare(store, shareID);
    });
    return {201, {}, {}};
}

ServerResponse updateShareRows(Store& store, const ServerRequest& request)
{
    const ShareFilters filters = shareFiltersOf(request, false);
    const json::Value body = shareRowBody(request);
    std::string assignments;
    std::vector<SqlValue> parameters;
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
    if (!assignments.empty()) {
        const std::string where = filters.where(parameters);
        store.transaction([&] {
            store.execute("UPDATE collection_rows SET " + assignments + where, parameters);
            refuseOverfullShare(store, filters.shareID);
        });
    }
    return {204, {}, {}};
}

} // namespace

ServerResponse CollectionRows::handle(const ServerRequest& request)
{
    try {
        if (request.method == "GET")
            return readShareRows(m_store, request);
        if (request.method == "POST")
            return insertShareRow(m_store, request);
        if (request.method == "PATCH")
            return updateShareRows(m_store, request);
        // Rows are never removed: a deleted row is one marked so.
        throw Refusal{405, "PGRST117", "Unsupported HTTP method: " + request.method};
    } catch (const Refusal& refused) {
        return refusalAnswer(refused);
    }
}

} // namespace tarvik::backend
