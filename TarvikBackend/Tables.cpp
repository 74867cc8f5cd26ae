#include "TarvikBackend/Tables.hpp"

#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <array>
#include <charconv>
#include <span>

namespace tarvik::backend {
namespace {

enum class ColumnType { text, integer, boolean };

struct Column {
    std::string_view name;
    ColumnType type;
    bool nullable = false;
};

struct TableShape {
    std::string_view name;
    std::span<const Column> columns;
    // Clients may only read tables the server keeps (balances, the ledger).
    bool writable;
};

constexpr std::array chatColumns{
    Column{"id", ColumnType::text},
    Column{"title", ColumnType::text},
    Column{"time_label", ColumnType::text},
    Column{"is_pinned", ColumnType::boolean},
    Column{"platform", ColumnType::text},
    Column{"updated_at", ColumnType::text, true},
    Column{"tool", ColumnType::text, true},
    Column{"transcript", ColumnType::text, true},
    Column{"document", ColumnType::text, true},
};
constexpr std::array walletColumns{Column{"credits", ColumnType::integer}, Column{"topups", ColumnType::integer}};
constexpr std::array entryColumns{
    Column{"id", ColumnType::integer},       Column{"delta", ColumnType::integer},   Column{"reason", ColumnType::text},
    Column{"model", ColumnType::text, true}, Column{"created_at", ColumnType::text},
};
constexpr std::array shapes{
    TableShape{"chats", chatColumns, true},
    TableShape{"wallets", walletColumns, false},
    TableShape{"credit_entries", entryColumns, false},
};

// A refusal of the request itself, answered in PostgREST's error form.
struct BadRequest {
    int status;
    std::string message;
};

const Column& columnNamed(const TableShape& table, std::string_view name)
{
    for (const Column& column : table.columns) {
        if (column.name == name)
            return column;
    }
    throw BadRequest{400, "The table " + std::string(table.name) + " has no column \"" + std::string(name) + "\"."};
}

std::vector<std::string_view> commaSeparated(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(',', start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

SqlValue parameterFor(const Column& column, std::string_view text)
{
    switch (column.type) {
    case ColumnType::integer: {
        std::int64_t number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        if (result.ec != std::errc() || result.ptr != text.data() + text.size())
            throw BadRequest{400,
                             "\"" + std::string(text) + "\" is not a number for " + std::string(column.name) + "."};
        return number;
    }
    case ColumnType::boolean:
        if (text == "true")
            return std::int64_t{1};
        if (text == "false")
            return std::int64_t{0};
        throw BadRequest{400,
                         "\"" + std::string(text) + "\" is not true or false for " + std::string(column.name) + "."};
    case ColumnType::text: return std::string(text);
    }
    return nullptr;
}

SqlValue parameterFor(const Column& column, const json::Value& value)
{
    if (value.is_null() && column.nullable)
        return nullptr;
    switch (column.type) {
    case ColumnType::integer:
        if (value.is_number_integer())
            return value.get<std::int64_t>();
        break;
    case ColumnType::boolean:
        if (value.is_boolean())
            return std::int64_t{value.get<bool>() ? 1 : 0};
        break;
    case ColumnType::text:
        if (value.is_string())
            return value.get<std::string>();
        break;
    }
    throw BadRequest{400, "The value of " + std::string(column.name) + " has the wrong type."};
}

json::Value jsonFor(const Column& column, const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return nullptr;
    if (column.type == ColumnType::boolean)
        return std::get<std::int64_t>(value) != 0;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    return std::get<std::string>(value);
}

// The WHERE clause: the owner first, then every filter of the query.
std::string whereClause(const TableShape& table, const ServerRequest& request, std::vector<SqlValue>& parameters)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> operators{{
        {"eq", "="},
        {"neq", "<>"},
        {"gt", ">"},
        {"gte", ">="},
        {"lt", "<"},
        {"lte", "<="},
    }};
    std::string clause = " WHERE user_id = ?";
    for (const auto& [name, filter] : request.query) {
        if (name == "select" || name == "order" || name == "limit")
            continue;
        const Column& column = columnNamed(table, name);
        const auto dot = filter.find('.');
        const std::string_view operation = std::string_view(filter).substr(0, dot);
        const std::string_view operand = dot == std::string::npos ? "" : std::string_view(filter).substr(dot + 1);
        if (operation == "is" && operand == "null") {
            clause += " AND " + std::string(column.name) + " IS NULL";
            continue;
        }
        const auto known = std::find_if(operators.begin(), operators.end(),
                                        [&](const auto& entry) { return entry.first == operation; });
        if (dot == std::string::npos || known == operators.end())
            throw BadRequest{400, "The filter \"" + filter + "\" on " + name + " is not understood."};
        SqlValue value = parameterFor(column, operand);
        if (column.name == "id" && table.name == "chats")
            value = text::lowercased(std::get<std::string>(value));
        clause += " AND " + std::string(column.name) + " " + std::string(known->second) + " ?";
        parameters.push_back(std::move(value));
    }
    return clause;
}

ServerResponse read(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID)
{
    std::vector<const Column*> selected;
    const std::string select = request.queryItem("select").value_or("*");
    for (std::string_view name : commaSeparated(select)) {
        if (name == "*") {
            for (const Column& column : table.columns)
                selected.push_back(&column);
        } else {
            selected.push_back(&columnNamed(table, text::trimmingWhitespace(name)));
        }
    }
    std::string sql = "SELECT ";
    for (std::size_t index = 0; index < selected.size(); ++index)
        sql += (index ? ", " : "") + std::string(selected[index]->name);
    std::vector<SqlValue> parameters;
    parameters.emplace_back(userID);
    sql += " FROM " + std::string(table.name) + whereClause(table, request, parameters);
    if (const auto order = request.queryItem("order")) {
        std::string terms;
        for (std::string_view term : commaSeparated(*order)) {
            const auto dot = term.find('.');
            const Column& column = columnNamed(table, term.substr(0, dot));
            const std::string_view direction = dot == std::string_view::npos ? "asc" : term.substr(dot + 1);
            if (direction != "asc" && direction != "desc")
                throw BadRequest{400, "The order \"" + std::string(term) + "\" is not understood."};
            terms += (terms.empty() ? "" : ", ") + std::string(column.name) + (direction == "desc" ? " DESC" : " ASC");
        }
        sql += " ORDER BY " + terms;
    }
    if (const auto limit = request.queryItem("limit")) {
        std::int64_t count = 0;
        const auto result = std::from_chars(limit->data(), limit->data() + limit->size(), count);
        if (result.ec != std::errc() || result.ptr != limit->data() + limit->size() || count < 0)
            throw BadRequest{400, "The limit \"" + *limit + "\" is not a number."};
        sql += " LIMIT ?";
        parameters.push_back(count);
    }
    json::Value rows = json::Value::array();
    for (const SqlRow& row : store.query(sql, parameters)) {
        json::Value object = json::Value::object();
        for (std::size_t index = 0; index < selected.size(); ++index)
            object[std::string(selected[index]->name)] = jsonFor(*selected[index], row[index]);
        rows.push_back(std::move(object));
    }
    return ServerResponse::json(200, rows);
}

bool prefers(const ServerRequest& request, std::string_view preference)
{
    const std::string prefer = request.header("prefer").value_or("");
    for (std::string_view part : commaSeparated(prefer)) {
        if (text::trimmingWhitespace(part) == preference)
            return true;
    }
    return false;
}

ServerResponse write(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID)
{
    json::Value body = json::parse(request.body);
    if (body.is_object())
        body = json::Value::array({body});
    if (!body.is_array())
        throw BadRequest{400, "The body must be a row or an array of rows."};
    const bool merge = prefers(request, "resolution=merge-duplicates");
    std::int64_t conflicts = 0;
    store.transaction([&] {
        for (const json::Value& row : body) {
            if (!row.is_object())
                throw BadRequest{400, "Every row must be a JSON object."};
            const auto id = row.find("id");
            const auto uuid = id != row.end() && id->is_string() ? Uuid::parse(id->get<std::string>()) : std::nullopt;
            if (!uuid)
                throw BadRequest{400, "Every row needs an \"id\" that is a UUID."};
            // The owner is never taken from the row: it is the signed-in user, so a row naming
            // another user's id lands among this user's own rows.
            std::string columns = "user_id, id";
            std::string placeholders = "?, ?";
            std::string updates;
            std::vector<SqlValue> parameters;
            parameters.emplace_back(userID);
            parameters.emplace_back(text::lowercased(uuid->string()));
            for (const auto& [name, value] : row.items()) {
                if (name == "id")
                    continue;
                const Column& column = columnNamed(table, name);
                parameters.push_back(parameterFor(column, value));
                columns += ", " + std::string(column.name);
                placeholders += ", ?";
                updates += (updates.empty() ? "" : ", ") + std::string(column.name) + " = excluded." +
                           std::string(column.name);
            }
            std::string sql = "INSERT INTO " + std::string(table.name) + "(" + columns + ") VALUES(" + placeholders +
                              ") ON CONFLICT(user_id, id) DO ";
            sql += merge && !updates.empty() ? "UPDATE SET " + updates : "NOTHING";
            if (store.execute(sql, parameters) == 0 && !merge)
                ++conflicts;
        }
        if (conflicts > 0)
            throw BadRequest{409, "A row with this id exists already."};
    });
    return {201, {}, {}};
}

ServerResponse remove(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID)
{
    std::vector<SqlValue> parameters;
    parameters.emplace_back(userID);
    store.execute("DELETE FROM " + std::string(table.name) + whereClause(table, request, parameters), parameters);
    return {204, {}, {}};
}

} // namespace

ServerResponse Tables::handle(const ServerRequest& request, const std::string& tableName, const std::string& userID)
{
    const auto table = std::find_if(shapes.begin(), shapes.end(),
                                    [&](const TableShape& shape) { return shape.name == tableName; });
    if (table == shapes.end())
        return ServerResponse::json(404, {{"message", "There is no table \"" + tableName + "\"."}});
    try {
        if (request.method == "GET")
            return read(m_store, *table, request, userID);
        if (request.method != "POST" && request.method != "DELETE")
            return ServerResponse::json(405, {{"message", "Tables are read with GET, written with POST and DELETE."}});
        if (!table->writable)
            return ServerResponse::json(403, {{"message", "The table " + tableName + " is kept by the server."}});
        return request.method == "POST" ? write(m_store, *table, request, userID)
                                        : remove(m_store, *table, request, userID);
    } catch (const BadRequest& refused) {
        return ServerResponse::json(refused.status, {{"message", refused.message}});
    }
}

} // namespace tarvik::backend
