/*
 * Answers HTTP requests on a fixed list of database tables, turning a request's query, headers and
 * JSON body into SQL over one user's rows and the rows back into JSON. Tables::handle looks up the
 * table's shape and passes the request to read, insert, update or remove, which share the column
 * lookup, the WHERE builder, the select list and the header parsing. Column and table names in a
 * statement come from the constant shapes, while values travel in a vector whose order must match
 * the question marks in the text. A refusal is thrown as a Refusal: inside a write it also rolls
 * the transaction back, and handle makes it the answer. Inserts and updates compare the account's
 * size before and after, within the same transaction.
 */
#include "TarvikBackend/Tables.hpp"

#include "TarvikBackend/Pages.hpp"
#include "TarvikBackend/Refusal.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Uuid.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <span>

namespace tarvik::backend {
namespace {

// Decides how a filter's text is parsed, which JSON type a written row must use and how a stored
// value is answered. Booleans are bound as the integers 0 and 1, so this type is what tells them
// from numbers on the way out.
enum class ColumnType { text, integer, boolean };

// The name is both the key in JSON and the identifier written unquoted into SQL, so it must be a
// plain identifier.
struct Column {
    std::string_view name;
    ColumnType type;
    // Checked for values a body writes, where null in a column without this is refused with 23502.
    // Filters ignore it: "is.null" is accepted on any column.
    bool nullable = false;
    // Chat ids are UUIDs kept in lower case, so a filter may name them in either case.
    bool lowercased = false;
};

// One table as clients see it. The owner column, user_id, is in none of the lists below, so a
// query or a row that names it is refused as naming an unknown column.
struct TableShape {
    std::string_view name;
    // Views an array that must outlive the shape. Its order is the order in which "*" is expanded.
    std::span<const Column> columns;
    // Clients may only read tables the server keeps (balances, the ledger).
    bool writable;
};

// The flags are positional, nullable before lowercased: the id's "false, true" means never null
// and kept in lower case.
constexpr std::array chatColumns{
    Column{"id", ColumnType::text, false, true}, Column{"title", ColumnType::text},
    Column{"time_label", ColumnType::text},      Column{"is_pinned", ColumnType::boolean},
    Column{"platform", ColumnType::text},        Column{"updated_at", ColumnType::text, true},
    Column{"tool", ColumnType::text, true},      Column{"transcript", ColumnType::text, true},
    Column{"document", ColumnType::text, true},
};
// A wallet made before its update time was kept has none until its next change.
constexpr std::array walletColumns{Column{"credits", ColumnType::integer}, Column{"topups", ColumnType::integer},
                                   Column{"updated_at", ColumnType::text, true}};
constexpr std::array entryColumns{
    Column{"id", ColumnType::integer},       Column{"delta", ColumnType::integer},   Column{"reason", ColumnType::text},
    Column{"model", ColumnType::text, true}, Column{"created_at", ColumnType::text},
};
// A table marked writable needs a text column "id" and a unique key on (user_id, id): insert names
// that key in its ON CONFLICT, and insert and update both read the bound id back as a string.
constexpr std::array shapes{
    TableShape{"chats", chatColumns, true},
    TableShape{"wallets", walletColumns, false},
    TableShape{"credit_entries", entryColumns, false},
};

// Bounds on one query's filters: the parser recurses once per nesting level, and the database
// refuses expressions past a fixed depth, which a long "or" list would otherwise reach.
constexpr int maximumNesting = 16;
// Counted over the whole query, nested conditions included, so the 201st is refused; an "in" list
// counts as one however long it is. Nesting starts at 1 for the outermost list, so 16 levels pass
// and a 17th is refused.
constexpr int maximumConditions = 200;

// Builds the refusal without throwing it; the caller must write the throw. The same goes for the
// two helpers below.
Refusal parseError(std::string message, std::string details = {})
{
    return {400, "PGRST100", std::move(message), std::move(details)};
}

Refusal invalidInput(std::string_view type, std::string_view text)
{
    return {400, "22P02", "invalid input syntax for type " + std::string(type) + ": \"" + std::string(text) + "\""};
}

// Serves for no rows as well as for too many, since a single object needs exactly one.
Refusal notSingular(std::size_t rows)
{
    return {406, "PGRST116", "Cannot coerce the result to a single JSON object",
            "The result contains " + std::to_string(rows) + " rows"};
}

// Compares the exact spelling, case included, and gives null for an unknown name. The pointer
// leads into the constant column arrays, so callers may keep it after the name they passed is
// gone.
const Column* findColumn(const TableShape& table, std::string_view name)
{
    const auto found = std::find_if(table.columns.begin(), table.columns.end(),
                                    [&](const Column& column) { return column.name == name; });
    return found == table.columns.end() ? nullptr : &*found;
}

// A column a query names: select, order and filters.
const Column& columnNamed(const TableShape& table, std::string_view name)
{
    if (const Column* column = findColumn(table, name))
        return *column;
    throw Refusal{400, "42703", "column " + std::string(table.name) + "." + std::string(name) + " does not exist"};
}

// A column a written row names.
const Column& payloadColumn(const TableShape& table, std::string_view name)
{
    if (const Column* column = findColumn(table, name))
        return *column;
    throw Refusal{400, "PGRST204",
                  "Could not find the '" + std::string(name) + "' column of '" + std::string(table.name) +
                      "' in the schema cache"};
}

// The parts are views into `text`, which must outlive them. Nothing is trimmed and quotes mean
// nothing here; listItems is the one that respects them.
std::vector<std::string_view> separated(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    // The "<=" makes a separator at the end yield a last empty part: "a," gives "a" and "". Empty
    // text gives one empty part, so the result is never empty and orderClause may read words[0]. A
    // missing separator is clamped to the size, which moves start past it and ends the loop.
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Converts a filter's text. The overload below takes a written row's JSON value instead and is
// stricter about null and ids.
SqlValue parameterFor(const Column& column, std::string_view text)
{
    switch (column.type) {
    case ColumnType::integer: {
        std::int64_t number = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars stops at the first character it can't use, so the end must be checked as
        // well: "12x" parses as 12 but leaves "x" and is refused. A number too large for 64 bits
        // sets the error code, and a leading "+" is not accepted.
        if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
            throw invalidInput("integer", text);
        return number;
    }
    case ColumnType::boolean:
        if (text == "true")
            return std::int64_t{1};
        if (text == "false")
            return std::int64_t{0};
        throw invalidInput("boolean", text);
    // The text is not checked to be a UUID here: a filter on a malformed id simply matches no
    // stored id.
    case ColumnType::text: return column.lowercased ? text::lowercased(text) : std::string(text);
    }
    // Reached only by a value outside the enumeration; each case above returns or throws.
    return nullptr;
}

// JSON types are not converted into one another: the string "5" for an integer column leaves the
// switch and is refused, as "true" in quotes is for a boolean one.
SqlValue parameterFor(const TableShape& table, const Column& column, const json::Value& value)
{
    // Null is settled before the type is looked at, so the code below deals with real values
    // alone. An insert passes null for a missing id, which is therefore refused here.
    if (value.is_null()) {
        if (column.nullable)
            return nullptr;
        throw Refusal{400, "23502",
                      "null value in column \"" + std::string(column.name) + "\" of relation \"" +
                          std::string(table.name) + "\" violates not-null constraint"};
    }
    if (column.lowercased) {
        // The only such column is a chat's id, a UUID.
        const auto uuid = value.is_string() ? Uuid::parse(value.get<std::string>()) : std::nullopt;
        if (!uuid)
            throw invalidInput("uuid", json::dump(value));
        // Stored in the lower case that filters are also brought to; otherwise "id=eq." with
        // capitals would miss the row.
        return text::lowercased(uuid->string());
    }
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
    throw invalidInput(column.type == ColumnType::text      ? "text"
                       : column.type == ColumnType::integer ? "integer"
                                                            : "boolean",
                       json::dump(value));
}

// The reverse of parameterFor. Null must be tested first, because std::get on a variant holding
// null would throw.
json::Value jsonFor(const Column& column, const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return nullptr;
    // A boolean is kept as 0 or 1 and must become true or false here; other columns are answered
    // by the type the database returned, not by the declared one.
    if (column.type == ColumnType::boolean)
        return std::get<std::int64_t>(value) != 0;
    if (const auto* number = std::get_if<std::int64_t>(&value))
        return *number;
    if (const auto* real = std::get_if<double>(&value))
        return *real;
    return std::get<std::string>(value);
}

// Splits the inside of a parenthesised list at the commas that are neither in double quotes nor
// in nested parentheses: "a.eq.1,and(b.eq.2,c.eq.3),d.eq.\"x,y\"" has three items.
std::vector<std::string_view> listItems(std::string_view inside)
{
    std::vector<std::string_view> items;
    int depth = 0;
    bool quoted = false;
    std::size_t start = 0;
    // `depth` counts open parentheses outside quotes, and a comma splits only at depth 0. In
    // "a.eq.1,and(b.eq.2,c.eq.3)" the first comma is at depth 0 and splits, the second is at depth
    // 1 and does not, which leaves two items.
    for (std::size_t index = 0; index < inside.size(); ++index) {
        const char c = inside[index];
        if (quoted) {
            // Skips the escaped character, so \" does not end the quote. The backslash stays in
            // the item, and listValue removes it later.
            if (c == '\\')
                ++index;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            // Leaves with depth at -1, which the test below refuses: "a),b(" must not pass merely
            // because its parentheses balance in number.
            break;
        } else if (c == ',' && depth == 0) {
            items.push_back(inside.substr(start, index - start));
            start = index + 1;
        }
    }
    if (quoted || depth != 0)
        throw parseError("failed to parse the list (" + std::string(inside) + ")",
                         "A quote or a parenthesis is not closed, or closed once too often.");
    // The last item has no comma after it. For the same reason empty input gives one empty item,
    // not none; callers that allow an empty list must test for it first.
    items.push_back(inside.substr(start));
    return items;
}

// One value of a list: as written, or in double quotes (with \" and \\) when it holds a comma,
// a period or a parenthesis.
std::string listValue(std::string_view item)
{
    if (!item.starts_with('"'))
        return std::string(item);
    // The size test catches a lone quote, which both starts and ends with the same character.
    if (item.size() < 2 || !item.ends_with('"'))
        throw parseError("failed to parse the value " + std::string(item), "A quoted value must end at its quote.");
    std::string value;
    for (std::size_t index = 1; index + 1 < item.size(); ++index) {
        // A backslash is dropped and the character after it kept, provided that one lies before
        // the closing quote. For "x\"y" in its quotes, the six characters give x, then the escaped
        // quote, then y.
        if (item[index] == '\\' && index + 2 < item.size())
            ++index;
        value += item[index];
    }
    return value;
}

// The two forms differ in their wildcards and in how a literal one is written: [*] for GLOB, \%
// for LIKE.
enum class PatternKind { glob, like };

// A pattern of "like" or "ilike", where "*" stands for "%" as well, in SQLite's form. "like" is
// case-sensitive, which SQLite's LIKE is not, so it becomes a GLOB pattern (GLOB's own special
// characters taken literally); "ilike" becomes a LIKE pattern with "\" as its escape.
std::string sqlPattern(std::string_view pattern, PatternKind kind)
{
    std::string result;
    // Adds a character that must match itself, escaped only if the target form gives it a meaning.
    // So "%" needs nothing in GLOB but becomes \% in LIKE.
    const auto literal = [&](char c) {
        if (kind == PatternKind::glob && (c == '*' || c == '?' || c == '['))
            result += std::string("[") + c + "]";
        else if (kind == PatternKind::like && (c == '%' || c == '_' || c == '\\'))
            result += std::string("\\") + c;
        else
            result += c;
    };
    // The pattern 50\%* shows both forms: the escaped "%" is literal and "*" is a wildcard, which
    // gives 50%* for GLOB and 50\%% for LIKE.
    for (std::size_t index = 0; index < pattern.size(); ++index) {
        const char c = pattern[index];
        // A backslash at the very end has nothing to escape, so it falls through and is matched as
        // itself.
        if (c == '\\' && index + 1 < pattern.size())
            literal(pattern[++index]);
        else if (c == '*' || c == '%')
            result += kind == PatternKind::glob ? '*' : '%';
        else if (c == '_')
            result += kind == PatternKind::glob ? '?' : '_';
        else
            literal(c);
    }
    return result;
}

// Turns the filters of a query into SQL conditions. Column names only ever come from the table's
// list and every value is bound, so nothing a query says reaches the statement's text.
class FilterWriter {
public:
    // Values are appended to `parameters` in the order in which their question marks are written.
    // Both references must outlive the writer, and one writer must serve a whole query or the
    // condition count starts again.
    FilterWriter(const TableShape& table, std::vector<SqlValue>& parameters) : m_table(table), m_parameters(parameters)
    {}

    // One query item: "<column>=[not.]<operator>.<value>", or "or", "and", "not.or", "not.and"
    // with a parenthesised list of conditions.
    std::string filter(std::string_view key, std::string_view value)
    {
        const bool negated = key.starts_with("not.");
        const std::string_view logic = negated ? key.substr(4) : key;
        if (logic == "or" || logic == "and")
            return tree(value, logic == "or", negated, 1);
        // The whole key is looked up, "not." included, so "not.title=eq.x" names no column and is
        // refused; for a plain column the negation belongs to the value, as in "title=not.eq.x".
        // The value is taken as written, quotes too.
        return condition(columnNamed(m_table, key), value, false);
    }

private:
    std::string tree(std::string_view list, bool isOr, bool negated, int depth)
    {
        // Tested before the list is split, so the recursion through treeItem stops at the bound.
        if (depth > maximumNesting)
            throw parseError("The logic tree is nested more than " + std::to_string(maximumNesting) + " levels deep.");
        if (list.size() < 2 || list.front() != '(' || list.back() != ')')
            throw parseError("failed to parse logic tree (" + std::string(list) + ")",
                             "The conditions must be in parentheses: or=(a.eq.1,b.eq.2).");
        // This can't end up as empty parentheses: "()" gives one empty item, which treeItem
        // refuses because it has no dot.
        std::string sql;
        for (std::string_view item : listItems(list.substr(1, list.size() - 2))) {
            if (!sql.empty())
                sql += isOr ? " OR " : " AND ";
            sql += treeItem(item, depth);
        }
        // The parentheses hold an OR together when the result is joined to its neighbours by AND,
        // and make NOT apply to the whole list.
        return (negated ? "NOT (" : "(") + sql + ")";
    }

    // "<column>.[not.]<operator>.<value>", or a nested "and(…)", "or(…)", "not.and(…)", "not.or(…)".
    std::string treeItem(std::string_view item, int depth)
    {
        const bool negated = item.starts_with("not.");
        const std::string_view rest = negated ? item.substr(4) : item;
        // Each word includes its parenthesis, so a column whose name begins with "or" is not taken
        // for a list. Cutting at size - 1 gives that parenthesis back to tree: "and(a.eq.1)"
        // passes on "(a.eq.1)".
        for (const auto& [word, isOr] : {std::pair{std::string_view("and("), false}, {std::string_view("or("), true}}) {
            if (rest.starts_with(word))
                return tree(rest.substr(word.size() - 1), isOr, negated, depth + 1);
        }
        // Splits the item, not `rest`: a leading "not." is meant for nested lists.
        // "not.title.eq.x" would name a column "not" and be refused, while "title.not.eq.x" is
        // accepted.
        const auto dot = item.find('.');
        if (dot == std::string_view::npos)
            throw parseError("failed to parse logic tree item (" + std::string(item) + ")",
                             "Each condition is <column>.<operator>.<value>.");
        return condition(columnNamed(m_table, item.substr(0, dot)), item.substr(dot + 1), true);
    }

    // "[not.]<operator>.<value>"; inside a logic tree the value may be quoted.
    std::string condition(const Column& column, std::string_view expression, bool inTree)
    {
        if (++m_conditions > maximumConditions)
            throw parseError("The query has more than " + std::to_string(maximumConditions) + " conditions.");
        const bool negated = expression.starts_with("not.");
        if (negated)
            expression.remove_prefix(4);
        // The first dot alone splits, so the value may hold more of them: "not.eq.v1.5" is
        // negated, with the operator "eq" and the value "v1.5".
        const auto dot = expression.find('.');
        if (dot == std::string_view::npos)
            throw parseError("failed to parse filter (" + std::string(expression) + ")",
                             "A filter is [not.]<operator>.<value>.");
        const std::string sql = comparison(column, expression.substr(0, dot), expression.substr(dot + 1), inTree);
        // NOT of a comparison with null is itself null in SQL, so "not.eq.x" leaves out rows whose
        // column is null.
        return negated ? "NOT (" + sql + ")" : "(" + sql + ")";
    }

    // Gives the bare SQL test and binds one value for its one question mark; the "IS NULL" form
    // has neither. A new operator must keep the two in step, or later values shift to the wrong
    // places.
    std::string comparison(const Column& column, std::string_view operation, std::string_view operand, bool inTree)
    {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> operators{{
            {"eq", "="},
            {"neq", "<>"},
            {"gt", ">"},
            {"gte", ">="},
            {"lt", "<"},
            {"lte", "<="},
        }};
        const std::string name(column.name);
        if (operation == "in") {
            if (operand.size() < 2 || operand.front() != '(' || operand.back() != ')')
                throw parseError("failed to parse filter (in." + std::string(operand) + ")",
                                 "The values of \"in\" must be in parentheses: in.(1,2,3).");
            // The whole list is one bound JSON array, so its length never meets the limit on
            // bound parameters.
            json::Value values = json::Value::array();
            const std::string_view inside = operand.substr(1, operand.size() - 2);
            // "in.()" becomes an empty array and matches nothing. Without this case listItems
            // would return one empty item, which would match empty text or be refused as an
            // integer.
            for (std::string_view item : inside.empty() ? std::vector<std::string_view>() : listItems(inside)) {
                const SqlValue value = parameterFor(column, listValue(item));
                // Integers go into the array as JSON numbers, so json_each yields integers to
                // compare with an integer column. Filter text never converts to null or a real
                // number, which is why a string is the one other case.
                if (const auto* number = std::get_if<std::int64_t>(&value))
                    values.push_back(*number);
                else
                    values.push_back(std::get<std::string>(value));
            }
            m_parameters.emplace_back(json::dump(values));
            return name + " IN (SELECT value FROM json_each(?))";
        }
        // Quotes are undone inside a logic tree, where they shield commas; in a plain filter they
        // are part of the value.
        const std::string value = inTree ? listValue(operand) : std::string(operand);
        if (operation == "is") {
            // Accepted for any column type. This is the way to find nulls: "eq.null" compares with
            // the word "null", or is refused for a column that is not text.
            if (value == "null" || value == "unknown")
                return name + " IS NULL";
            if (value != "true" && value != "false")
                throw parseError("failed to parse filter (is." + value + ")",
                                 "\"is\" takes null, true, false or unknown.");
            if (column.type != ColumnType::boolean)
                throw Refusal{400, "42804", "argument of IS " + text::uppercased(value) + " must be type boolean"};
            m_parameters.emplace_back(std::int64_t{value == "true" ? 1 : 0});
            // Unlike "=", IS answers false and not null for a null column, so "not.is.true" also
            // keeps rows that hold null.
            return name + " IS ?";
        }
        if (operation == "like" || operation == "ilike") {
            if (column.type != ColumnType::text)
                throw Refusal{404, "42883", "operator does not exist: " + name + " ~~ unknown"};
            // Stored ids are in lower case and GLOB respects case, so a pattern with capitals
            // would otherwise match no id.
            const std::string pattern = column.lowercased ? text::lowercased(value) : value;
            if (operation == "like") {
                m_parameters.emplace_back(sqlPattern(pattern, PatternKind::glob));
                return name + " GLOB ?";
            }
            m_parameters.emplace_back(sqlPattern(pattern, PatternKind::like));
            // The ESCAPE clause is required: SQLite's LIKE has no escape character of its own, and
            // the backslashes that sqlPattern adds would be matched literally.
            return name + " LIKE ? ESCAPE '\\'";
        }
        const auto known = std::find_if(operators.begin(), operators.end(),
                                        [&](const auto& entry) { return entry.first == operation; });
        if (known == operators.end())
            throw parseError("failed to parse filter (" + std::string(operation) + "." + std::string(operand) + ")",
                             "\"" + std::string(operation) + "\" is not an operator.");
        // Converts by the column's type, so "credits=gt.abc" is refused here and never becomes a
        // comparison of a number with text.
        m_parameters.push_back(parameterFor(column, value));
        return name + " " + std::string(known->second) + " ?";
    }

    const TableShape& m_table;
    std::vector<SqlValue>& m_parameters;
    int m_conditions = 0;
};

// Any other key is taken as a column or a logic word, so a misspelt one is refused as an unknown
// column and not ignored. A new control key must be added here.
bool isFilter(std::string_view key)
{
    return key != "select" && key != "order" && key != "limit" && key != "offset" && key != "columns" &&
           key != "on_conflict";
}

// The WHERE clause: the owner first, then every filter of the query, each in parentheses, so no
// filter (an "or" least of all) can widen the rows beyond the signed-in user's.
std::string whereClause(const TableShape& table, const ServerRequest& request, const std::string& userID,
                        std::vector<SqlValue>& parameters)
{
    // Must be bound before the filters, as user_id has the clause's first question mark. Callers
    // put their own values before or after the whole group, by where this clause stands in the
    // statement.
    parameters.emplace_back(userID);
    std::string clause = " WHERE user_id = ?";
    FilterWriter filters(table, parameters);
    for (const auto& [key, value] : request.query) {
        // For title=eq.a and or=(is_pinned.is.true,platform.eq.web) the clause continues " AND
        // ((title = ?)) AND (((is_pinned IS ?) OR (platform = ?)))", with the owner, a, 1 and web
        // bound in that order.
        if (isFilter(key))
            clause += " AND (" + filters.filter(key, value) + ")";
    }
    return clause;
}

// A column of the answer, under the name the answer gives it.
struct SelectedColumn {
    // Points into the constant column arrays, so it stays valid after the request is gone.
    const Column* column;
    std::string key;
};

// "select=*,<column>,<alias>:<column>,…"; an alias renames the column in the answer.
std::vector<SelectedColumn> selectedColumns(const TableShape& table, const ServerRequest& request)
{
    std::vector<SelectedColumn> selected;
    const std::string select = request.queryItem("select").value_or("*");
    for (std::string_view item : separated(select, ',')) {
        const std::string name = text::trimmingWhitespace(item);
        if (name == "*") {
            for (const Column& column : table.columns)
                selected.push_back({&column, std::string(column.name)});
            continue;
        }
        // A double colon is a cast, which is not served: the whole item then names no column.
        const auto colon = name.find(':');
        if (colon != std::string::npos && colon > 0 && name.find(':', colon + 1) == std::string::npos) {
            // For "heading:title" the database column is title and the answer's key is heading.
            // With nothing before the colon, as in ":title", the other branch looks up the whole
            // item and refuses it.
            const Column& column = columnNamed(table, name.substr(colon + 1));
            selected.push_back({&column, name.substr(0, colon)});
        } else {
            const Column& column = columnNamed(table, name);
            selected.push_back({&column, std::string(column.name)});
        }
    }
    return selected;
}

// Writes the real column names without aliases, in the order of `columns`. rowFor relies on that
// order to pair values with keys.
std::string columnList(const std::vector<SelectedColumn>& columns)
{
    std::string list;
    for (const SelectedColumn& selected : columns)
        list += (list.empty() ? "" : ", ") + std::string(selected.column->name);
    return list;
}

json::Value rowFor(const std::vector<SelectedColumn>& columns, const SqlRow& row)
{
    json::Value object = json::Value::object();
    // Matched by position, so the row must come from a statement that used columnList on the same
    // selection. When two selected columns share a key, the later one replaces the earlier.
    for (std::size_t index = 0; index < columns.size(); ++index)
        object[columns[index].key] = jsonFor(*columns[index].column, row[index]);
    return object;
}

// Holds all the rows at once. It serves writes and single objects; a longer read goes row by row
// through Store::each.
json::Value rowsFor(const std::vector<SelectedColumn>& columns, const std::vector<SqlRow>& rows)
{
    json::Value result = json::Value::array();
    for (const SqlRow& row : rows)
        result.push_back(rowFor(columns, row));
    return result;
}

// "order=<column>[.asc|.desc][.nullsfirst|.nullslast],…". Without a word for them, nulls come
// last in ascending order and first in descending order.
std::string orderClause(const TableShape& table, const ServerRequest& request)
{
    const auto order = request.queryItem("order");
    if (!order)
        return {};
    std::string terms;
    for (std::string_view term : separated(*order, ',')) {
        const auto words = separated(term, '.');
        const Column& column = columnNamed(table, words[0]);
        std::size_t next = 1;
        // `next` steps over each word that is understood. Direction comes before the word for
        // nulls, so "title.nullsfirst.desc" leaves "desc" unread and is refused below.
        const bool descending = next < words.size() && words[next] == "desc";
        if (next < words.size() && (words[next] == "asc" || words[next] == "desc"))
            ++next;
        // For "updated_at.desc" this gives "updated_at DESC NULLS FIRST". It is written out
        // because SQLite by itself treats nulls as smallest, which puts them at the other end in
        // both directions.
        bool nullsFirst = descending;
        if (next < words.size() && (words[next] == "nullsfirst" || words[next] == "nullslast"))
            nullsFirst = words[next++] == "nullsfirst";
        if (next != words.size())
            throw parseError("failed to parse order (" + std::string(term) + ")",
                             "An order is <column>[.asc|.desc][.nullsfirst|.nullslast].");
        terms += (terms.empty() ? "" : ", ") + std::string(column.name) + (descending ? " DESC" : " ASC") +
                 (nullsFirst ? " NULLS FIRST" : " NULLS LAST");
    }
    return " ORDER BY " + terms;
}

// The values of the "Prefer" headers, by name: "return=representation", "count=exact", …
std::optional<std::string> preference(const ServerRequest& request, std::string_view name)
{
    // Searches several Prefer headers as well as several entries in one; the first entry of that
    // name wins.
    for (const http::Header& header : request.headers) {
        if (!http::sameHeaderName(header.name, "prefer"))
            continue;
        for (std::string_view part : separated(header.value, ',')) {
            const auto equals = part.find('=');
            if (equals != std::string_view::npos && text::trimmingWhitespace(part.substr(0, equals)) == name)
                return text::trimmingWhitespace(part.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// What the client asked to have back.
struct Reply {
    // "Prefer: return=representation": the written rows, not an empty answer.
    bool representation;
    // "Accept: application/vnd.pgrst.object+json": exactly one row, as an object.
    bool singular;
    // "Prefer: count=exact" (a planned or estimated count is answered exactly too).
    bool counted;
};

// Reads the headers alone and refuses nothing: an unknown preference counts as not given.
Reply replyFor(const ServerRequest& request)
{
    bool singular = false;
    const std::string accept = request.header("accept").value_or("");
    for (std::string_view type : separated(accept, ',')) {
        // Parameters after ";" are cut off, so a quality value does not hinder the match. One
        // matching entry is enough, whatever other types are listed beside it.
        const std::string media = text::lowercased(text::trimmingWhitespace(type.substr(0, type.find(';'))));
        singular = singular || media == "application/vnd.pgrst.object+json" || media == "application/vnd.pgrst.object";
    }
    const std::string count = preference(request, "count").value_or("");
    return {preference(request, "return") == "representation", singular,
            count == "exact" || count == "planned" || count == "estimated"};
}

// Gives the rows as an array, or the one row as a bare object with its own content type.
ServerResponse rowsAnswer(int status, const json::Value& rows, bool singular)
{
    if (!singular)
        return ServerResponse::json(status, rows);
    // Writes make this test inside their transaction too, since a refusal raised here comes after
    // the commit and would leave the change in place. For a read, what arrives here is one row or
    // none.
    if (rows.size() != 1)
        throw notSingular(rows.size());
    return {status, {{"content-type", "application/vnd.pgrst.object+json; charset=utf-8"}}, json::dump(rows[0])};
}

// The rows are written into the answer as they are read, and no more than a page: one answer never
// holds more than the page's bytes, however many rows the account has.
ServerResponse read(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID,
                    const PageLimits& page)
{
    const Reply reply = replyFor(request);
    const auto selected = selectedColumns(table, request);
    std::vector<SqlValue> parameters;
    const std::string from = " FROM " + std::string(table.name) + whereClause(table, request, userID, parameters);
    // Pages are only followed to the end when the order of the rows is the same for every page:
    // rows the order leaves equal are kept in the order of their ids (a wallet, one row, has none).
    std::string ordered = orderClause(table, request);
    // Follows the client's own terms, so it decides only between rows those leave equal. Without
    // it, rows with the same updated_at could change places between two pages and be repeated or
    // missed.
    if (findColumn(table, "id"))
        ordered += (ordered.empty() ? " ORDER BY " : ", ") + std::string("id");
    const RowWindow window = requestedRows(request);
    std::optional<std::int64_t> total;
    if (reply.counted) {
        // Must run before the limit and offset are appended: this statement has no question marks
        // for them.
        total = std::get<std::int64_t>(store.query("SELECT count(*)" + from, parameters).at(0).at(0));
        // An offset equal to the total is allowed and gives an empty page: of 10 rows, offset 10
        // passes and 11 is refused. Without a requested count there is no total to test against,
        // and a far offset just gives no rows.
        if (window.first > *total)
            throw Refusal{416,
                          "PGRST103",
                          "Requested range not satisfiable",
                          "An offset of " + std::to_string(window.first) + " was requested, but there are only " +
                              std::to_string(*total) + " rows.",
                          {{"Content-Range", "*/" + std::to_string(*total)}}};
    }
    // A single object is two rows at most: the second only shows that there is more than one.
    const auto most = static_cast<std::int64_t>(reply.singular ? 2 : page.rows);
    // The client's limit can lower the bound but not raise it. The limit must be bound before the
    // offset, to match the end of the statement.
    parameters.emplace_back(std::min(window.count.value_or(most), most));
    parameters.emplace_back(window.first);
    const std::string statement = "SELECT " + columnList(selected) + from + ordered + " LIMIT ? OFFSET ?";
    if (reply.singular) {
        const json::Value rows = rowsFor(selected, store.query(statement, parameters));
        if (rows.size() > 1) {
            // The refusal says how many rows matched, as a client reads it: counted, not read.
            parameters[parameters.size() - 2] = window.count.value_or(-1);
            // The values are those of the page query, with the limit's place now holding the
            // client's own limit or -1, which SQLite reads as none. With 5 matching rows, offset 1
            // and no limit, the refusal reports 4.
            const auto matched =
                store.query("SELECT count(*) FROM (SELECT 1" + from + " LIMIT ? OFFSET ?)", parameters).at(0).at(0);
            throw notSingular(static_cast<std::size_t>(std::get<std::int64_t>(matched)));
        }
        ServerResponse response = rowsAnswer(200, rows, true);
        response.headers.push_back({"Content-Range", contentRange(window.first, rows.size(), total)});
        return response;
    }
    PageText text(page.bytes);
    // The answer of `add` goes straight back to Store::each, so reading stops as soon as the page
    // takes no more.
    store.each(statement, parameters, [&](SqlRow& row) { return text.add(json::dump(rowFor(selected, row))); });
    // Taken before `text` is moved from in the answer below.
    const std::size_t rows = text.rows();
    // Compares this page alone with the total: 2 rows at offset 8 of 10 are still partial and
    // answer 206. Without a requested count the answer is 200, even if the page was cut short.
    const bool partial = total && static_cast<std::int64_t>(rows) < *total;
    return {partial ? 206 : 200,
            {{"content-type", "application/json"}, {"Content-Range", contentRange(window.first, rows, total)}},
            std::move(text).finish()};
}

// The answer to a write: the written rows when asked for, else nothing.
ServerResponse writeAnswer(const Reply& reply, const json::Value& rows, int status)
{
    // A write without representation answers 204, except an insert, which keeps its 201. The rows
    // are collected in either case, as the range header reports how many were written.
    ServerResponse response = reply.representation ? rowsAnswer(status, rows, reply.singular)
                                                   : ServerResponse{status == 201 ? 201 : 204, {}, {}};
    response.headers.push_back(
        {"Content-Range",
         contentRange(0, rows.size(), reply.counted ? std::optional(std::int64_t(rows.size())) : std::nullopt)});
    return response;
}

// Refuses a body that does not parse; whether it must be an object or an array is left to the
// caller.
json::Value bodyOf(const ServerRequest& request)
{
    auto body = json::parseOrNothing(request.body);
    if (!body)
        throw Refusal{400, "PGRST102", "Empty or invalid json"};
    return std::move(*body);
}

// Writes take no window: ignoring one would change more rows than the client meant.
void refuseWindow(const ServerRequest& request)
{
    if (request.queryItem("limit") || request.queryItem("offset"))
        throw Refusal{400, "PGRST127", "Feature not implemented", "Updates and deletes take no limit or offset here."};
}

// "columns=\"id\",\"title\"": the only keys taken from each row.
std::optional<std::vector<std::string>> listedColumns(const TableShape& table, const ServerRequest& request)
{
    // No list means that all of a row's keys are taken, which is why absence is not the same as an
    // empty list.
    const auto columns = request.queryItem("columns");
    if (!columns)
        return std::nullopt;
    std::vector<std::string> names;
    for (std::string_view item : listItems(*columns)) {
        const std::string name = listValue(text::trimmingWhitespace(item));
        // An unknown name is refused even if no row uses it. The name kept is the table's own
        // spelling.
        names.emplace_back(payloadColumn(table, name).name);
    }
    return names;
}

// What one account's rows hold, as the database keeps it on every write.
struct AccountHolds {
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
};

// Called before and after a write in the same transaction, so the second call sees the sizes with
// the uncommitted change in them.
AccountHolds accountHolds(Store& store, const std::string& userID)
{
    const auto rows = store.query("SELECT rows, bytes FROM account_sizes WHERE user_id = ?", {userID});
    // An account without a size row counts as holding nothing.
    if (rows.empty())
        return {};
    return {std::get<std::int64_t>(rows[0][0]), std::get<std::int64_t>(rows[0][1])};
}

// Run inside a write's transaction, so a write that takes the account past a bound is undone. A
// write that makes the account no larger always passes, so an account already past a lowered
// bound can still be cleared.
void refuseOverfullAccount(Store& store, const std::string& userID, const AccountHolds& before,
                           const TableLimits& limits)
{
    const AccountHolds after = accountHolds(store, userID);
    // Refused only if the count both grew and is past the limit. With a limit of 100, going from
    // 99 to 100 passes, as does 120 to 119, while 120 to 121 is refused.
    if (after.rows > before.rows && static_cast<std::uint64_t>(after.rows) > limits.accountRows)
        throw Refusal{413, "54000",
                      "The account's row limit was met: an account holds at most " +
                          std::to_string(limits.accountRows) + " chats."};
    // Tested apart from the rows: an update that adds none can still make the account's text too
    // long.
    if (after.bytes > before.bytes && static_cast<std::uint64_t>(after.bytes) > limits.accountBytes)
        throw Refusal{413, "54000",
                      "The account's byte limit was met: an account's chats hold at most " +
                          std::to_string(limits.accountBytes) + " bytes."};
}

ServerResponse insert(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID,
                      const TableLimits& limits)
{
    json::Value body = bodyOf(request);
    // A lone row is handled as an array of one, so the code below has a single form to deal with.
    if (body.is_object())
        body = json::Value::array({body});
    if (!body.is_array())
        throw Refusal{400, "PGRST102", "The body must be a row or an array of rows."};
    // Rows are told apart by their id alone.
    if (const auto target = request.queryItem("on_conflict"); target && listValue(*target) != "id")
        throw Refusal{400, "42P10", "there is no unique or exclusion constraint matching the ON CONFLICT columns"};
    // This and the parsing below come before the transaction, so a malformed list or selection is
    // refused before anything is written.
    const auto listed = listedColumns(table, request);
    const std::string resolution = preference(request, "resolution").value_or("");
    const bool merge = resolution == "merge-duplicates";
    const bool ignore = resolution == "ignore-duplicates";
    const Reply reply = replyFor(request);
    const auto selected = selectedColumns(table, request);
    json::Value written = json::Value::array();
    // All rows share one transaction: a refusal for the last one also undoes those before it.
    store.transaction([&] {
        // Must be read before the first row is written, or the growth would be measured from the
        // wrong start.
        const AccountHolds before = accountHolds(store, userID);
        for (const json::Value& row : body) {
            if (!row.is_object())
                throw Refusal{400, "PGRST102", "Every row must be a JSON object."};
            const Column& idColumn = columnNamed(table, "id");
            const auto id = row.find("id");
            // The owner is never taken from the row: it is the signed-in user, so a row naming
            // another user's id lands among this user's own rows.
            std::string columns = "user_id, id";
            std::string placeholders = "?, ?";
            // Keeps the SET list from being empty when a row holds nothing but its id. Under merge
            // such a row is still updated, and so still returned.
            std::string updates = "id = excluded.id";
            std::vector<SqlValue> parameters;
            parameters.emplace_back(userID);
            // A missing id becomes JSON null and is refused as a null in a column that may not
            // hold one; ids are not made up here.
            parameters.push_back(parameterFor(table, idColumn, id == row.end() ? json::Value() : *id));
            for (const auto& [name, value] : row.items()) {
                // The id is bound already, so a second mention would name the column twice. Keys
                // missing from the "columns" list are passed over without being checked.
                if (name == "id" || (listed && std::find(listed->begin(), listed->end(), name) == listed->end()))
                    continue;
                const Column& column = payloadColumn(table, name);
                parameters.push_back(parameterFor(table, column, value));
                columns += ", " + std::string(column.name);
                placeholders += ", ?";
                updates += ", " + std::string(column.name) + " = excluded." + std::string(column.name);
            }
            // For a row with id and title under merge: INSERT INTO chats(user_id, id, title)
            // VALUES(?, ?, ?) ON CONFLICT(user_id, id) DO UPDATE SET id = excluded.id, title =
            // excluded.title. Columns the row leaves out keep their stored values on a merge and
            // get the table's defaults on a new row.
            const auto rows = store.query("INSERT INTO " + std::string(table.name) + "(" + columns + ") VALUES(" +
                                              placeholders + ") ON CONFLICT(user_id, id) DO " +
                                              (merge ? "UPDATE SET " + updates : "NOTHING") + " RETURNING " +
                                              columnList(selected),
                                          parameters);
            // DO NOTHING returns no row when the id exists, which is how a duplicate is noticed.
            // It is an error unless the client asked to ignore duplicates; the second place in
            // `parameters` is the id.
            if (rows.empty() && !ignore)
                throw Refusal{409, "23505",
                              "duplicate key value violates unique constraint \"" + std::string(table.name) + "_pkey\"",
                              "Key (id)=(" + std::get<std::string>(parameters[1]) + ") already exists."};
            for (json::Value& object : rowsFor(selected, rows))
                written.push_back(std::move(object));
        }
        // Checked once after all rows, so what counts is the size the whole request leaves behind.
        refuseOverfullAccount(store, userID, before, limits);
        if (reply.singular && written.size() != 1)
            throw notSingular(written.size());
    });
    return writeAnswer(reply, written, 201);
}

ServerResponse update(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID,
                      const TableLimits& limits)
{
    const json::Value body = bodyOf(request);
    if (!body.is_object())
        throw Refusal{400, "PGRST102", "An update's body must be one JSON object."};
    refuseWindow(request);
    std::string assignments;
    std::vector<SqlValue> parameters;
    std::optional<std::string> newID;
    for (const auto& [name, value] : body.items()) {
        const Column& column = payloadColumn(table, name);
        parameters.push_back(parameterFor(table, column, value));
        // Taken after conversion, so it is in lower case and can be compared directly with stored
        // ids.
        if (column.name == "id")
            newID = std::get<std::string>(parameters.back());
        assignments += (assignments.empty() ? "" : ", ") + std::string(column.name) + " = ?";
    }
    // Kept apart because the id check below runs the same WHERE without the new values.
    std::vector<SqlValue> filterParameters;
    const std::string where = whereClause(table, request, userID, filterParameters);
    // SET stands before WHERE in the statement, so its values go first: a new title for one chat
    // binds the title, then the owner, then the id.
    parameters.insert(parameters.end(), filterParameters.begin(), filterParameters.end());
    const Reply reply = replyFor(request);
    const auto selected = selectedColumns(table, request);
    json::Value written = json::Value::array();
    store.transaction([&] {
        if (newID) {
            // A new id must not meet another of the user's rows; the store would only fail.
            const auto matched = store.query("SELECT id FROM " + std::string(table.name) + where, filterParameters);
            // Several matched rows can't all take one id. A single row may be given the id it
            // already has; any other id is taken if the user has a row with it. With no match
            // there is nothing to clash.
            const bool taken =
                matched.size() > 1 ||
                (matched.size() == 1 && std::get<std::string>(matched[0][0]) != *newID &&
                 !store
                      .query("SELECT 1 FROM " + std::string(table.name) + " WHERE user_id = ? AND id = ?",
                             {userID, *newID})
                      .empty());
            if (taken)
                throw Refusal{409, "23505",
                              "duplicate key value violates unique constraint \"" + std::string(table.name) + "_pkey\"",
                              "Key (id)=(" + *newID + ") already exists."};
        }
        // An empty update changes nothing and answers no rows.
        if (!assignments.empty()) {
            const AccountHolds before = accountHolds(store, userID);
            written = rowsFor(selected, store.query("UPDATE " + std::string(table.name) + " SET " + assignments +
                                                        where + " RETURNING " + columnList(selected),
                                                    parameters));
            refuseOverfullAccount(store, userID, before, limits);
        }
        // An update that matched nothing, or whose body was {}, is refused here when a single
        // object was asked for.
        if (reply.singular && written.size() != 1)
            throw notSingular(written.size());
    });
    return writeAnswer(reply, written, 200);
}

// Needs no size check, since deleting makes no account larger.
ServerResponse remove(Store& store, const TableShape& table, const ServerRequest& request, const std::string& userID)
{
    refuseWindow(request);
    std::vector<SqlValue> parameters;
    // Without filters the clause holds just the owner, so all of the user's rows in the table are
    // deleted.
    const std::string where = whereClause(table, request, userID, parameters);
    const Reply reply = replyFor(request);
    const auto selected = selectedColumns(table, request);
    json::Value removed;
    store.transaction([&] {
        // RETURNING gives the rows as they were before deletion; they can't be read afterwards.
        removed = rowsFor(selected, store.query("DELETE FROM " + std::string(table.name) + where + " RETURNING " +
                                                    columnList(selected),
                                                parameters));
        // Thrown inside the transaction, so a delete that hit several rows where one was expected
        // is undone.
        if (reply.singular && removed.size() != 1)
            throw notSingular(removed.size());
    });
    return writeAnswer(reply, removed, 200);
}

} // namespace

ServerResponse Tables::handle(const ServerRequest& request, const std::string& tableName, const std::string& userID)
{
    // The iterator may be the end here and must not be followed until the test inside the try,
    // which stands there so that the refusal becomes an answer.
    const auto table = std::find_if(shapes.begin(), shapes.end(),
                                    [&](const TableShape& shape) { return shape.name == tableName; });
    try {
        if (table == shapes.end())
            throw Refusal{404, "PGRST205", "Could not find the table 'public." + tableName + "' in the schema cache"};
        if (request.method == "GET")
            return read(m_store, *table, request, userID, m_limits.page);
        // Runs the whole read so that status and headers match those of a GET, then drops the
        // body.
        if (request.method == "HEAD") {
            ServerResponse response = read(m_store, *table, request, userID, m_limits.page);
            response.body.clear();
            return response;
        }
        // The order decides which refusal is seen: an unsupported method answers 405 on any known
        // table, and a write to a read-only one answers 403.
        if (request.method != "POST" && request.method != "PATCH" && request.method != "DELETE")
            throw Refusal{405, "PGRST117", "Unsupported HTTP method: " + request.method};
        if (!table->writable)
            throw Refusal{403, "42501", "permission denied for table " + tableName};
        if (request.method == "POST")
            return insert(m_store, *table, request, userID, m_limits);
        if (request.method == "PATCH")
            return update(m_store, *table, request, userID, m_limits);
        // DELETE is the one method left at this point.
        return remove(m_store, *table, request, userID);
    } catch (const Refusal& refused) {
        // Only refusals become answers here; other exceptions, such as a StoreError, pass on to
        // the caller.
        return refusalAnswer(refused);
    }
}

} // namespace tarvik::backend
