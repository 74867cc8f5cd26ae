/*
 * Answers table requests for shared apps and builds the browser page of one. handle passes a GET
 * to read and a POST to insert; both throw a Refusal at the first rule broken, and handle turns it
 * into the response. insert checks the request, then counts and writes inside one store
 * transaction. read and page each look up a single row by its code, one answering in JSON and the
 * other in HTML. read sends out the stored document unparsed, so it relies on the checks made by
 * insert.
 */
#include "TarvikBackend/SharedApps.hpp"

#include "TarvikBackend/Refusal.hpp"
#include "TarvikBackend/Store.hpp"
#include "TarvikKit/Sharing/ShareCodes.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace tarvik::backend {
namespace {

// sharedAppsSelected lets only these names through, and read puts them into its SQL as they stand,
// so an entry here must be a real column, and one that holds text.
constexpr std::array<std::string_view, 3> sharedAppColumns{"short_code", "document", "created_at"};

Refusal sharedAppsParseError(std::string message)
{
    return {400, "PGRST100", std::move(message)};
}

bool isControl(char32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

// A code as stored: 1 to 64 characters of UTF-8 text without control characters.
std::string sharedAppCode(std::string_view text)
{
    // Invalid UTF-8 becomes an empty list and so fails the same test as an empty code. The limit
    // counts code points, not bytes: 64 letters "é" take 128 bytes and still pass.
    const bool valid = text::isValidUtf8(text);
    const auto points = valid ? text::codePoints(text) : std::vector<char32_t>{};
    if (points.empty() || points.size() > SharedApps::maxCodeCharacters ||
        std::any_of(points.begin(), points.end(), isControl))
        throw Refusal{400, "23514", "short_code must be 1 to 64 characters without control characters."};
    return std::string(text);
}

// Gives the columns in the order asked for, each once: "document,short_code,document" yields
// document, then short_code. An empty name is refused like an unknown one, so "document," fails.
std::vector<std::string_view> sharedAppsSelected(const ServerRequest& request)
{
    const std::string select = request.queryItem("select").value_or("*");
    if (select == "*")
        return {sharedAppColumns.begin(), sharedAppColumns.end()};
    std::vector<std::string_view> names;
    for (std::size_t start = 0; start <= select.size();) {
        const auto end = std::min(select.find(',', start), select.size());
        const std::string_view name = std::string_view(select).substr(start, end - start);
        const auto column = std::find(sharedAppColumns.begin(), sharedAppColumns.end(), name);
        if (column == sharedAppColumns.end())
            throw Refusal{400, "42703", "column shared_apps." + std::string(name) + " does not exist"};
        // Keeps *column instead of name, because name views the local select string, which is gone
        // once this function returns.
        if (std::find(names.begin(), names.end(), *column) == names.end())
            names.push_back(*column);
        start = end + 1;
    }
    return names;
}

// Looks for the word anywhere in the value, so "resolution=" is also found in
// "return=minimal,resolution=merge-duplicates".
bool prefers(const ServerRequest& request, std::string_view word)
{
    return std::any_of(request.headers.begin(), request.headers.end(), [&](const http::Header& header) {
        return http::sameHeaderName(header.name, "prefer") && header.value.find(word) != std::string::npos;
    });
}

} // namespace

// Only a Refusal becomes an answer here; another exception, such as a StoreError from the
// database, passes on to the caller.
ServerResponse SharedApps::handle(const ServerRequest& request)
{
    try {
        if (request.method == "GET")
            return read(request);
        if (request.method == "POST")
            return insert(request);
        // A shared app is read by its code from links already given out: it never changes or goes.
        throw Refusal{405, "PGRST117", "Unsupported HTTP method: " + request.method};
    } catch (const Refusal& refused) {
        return refusalAnswer(refused);
    }
}

// Goes through every query item before touching the database and refuses those it does not know,
// so a caller never takes an ignored filter for one that was applied.
ServerResponse SharedApps::read(const ServerRequest& request)
{
    std::optional<std::string> code;
    for (const auto& [key, value] : request.query) {
        if (key == "select")
            continue;
        if (key == "limit") {
            std::size_t limit = 0;
            // The whole value must be digits that fit the type: "10" passes, while "", "-1" and
            // "10x" are refused.
            const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), limit);
            if (failure != std::errc() || end != value.data() + value.size())
                throw sharedAppsParseError("limit must be a whole number.");
            continue;
        }
        if (key != "short_code")
            throw sharedAppsParseError("\"" + key + "\" is not a filter of shared_apps: only short_code=eq.<code>.");
        if (!value.starts_with("eq."))
            throw sharedAppsParseError("The filter on short_code must be eq.<code>.");
        if (code)
            throw sharedAppsParseError("The filter on short_code is given twice.");
        code = value.substr(3);
    }
    // Codes are handed to people one by one; a listing would hand them all to anyone.
    if (!code)
        throw Refusal{403, "42501", "A shared app is reached by its code alone: short_code=eq.<code>."};
    const auto names = sharedAppsSelected(request);
    std::string list;
    for (std::string_view name : names)
        list += (list.empty() ? "" : ", ") + std::string(name);
    // A stored document is this server's own writing of an object it checked on the way in, so it
    // goes out as stored: reading it back and writing it again would double the cost of a fetch.
    std::string rows = "[";
    // The column names come from the fixed list and the code is bound as a parameter, so no text
    // of the request becomes part of the SQL. short_code is the primary key, so at most one row
    // comes back; an unknown code gives "[]" with status 200.
    for (const SqlRow& row : m_store.query("SELECT " + list + " FROM shared_apps WHERE short_code = ?", {*code})) {
        rows += rows.size() > 1 ? ",{" : "{";
        for (std::size_t index = 0; index < names.size(); ++index) {
            // The three columns are declared TEXT NOT NULL, which this get relies on: it would
            // throw on a null or a number.
            const std::string& text = std::get<std::string>(row[index]);
            rows += (index > 0 ? "," : "") + json::dump(json::Value(std::string(names[index]))) + ":";
            // The document is JSON already and goes in as an object; dumping its text would turn
            // it into one quoted string.
            rows += names[index] == "document" ? text : json::dump(json::Value(text));
        }
        rows += "}";
    }
    rows += "]";
    return {200, {{"content-type", "application/json"}}, std::move(rows)};
}

// Nothing is written until the request has passed every check on its form; success is answered
// with 201 and an empty body.
ServerResponse SharedApps::insert(const ServerRequest& request)
{
    if (!request.query.empty())
        throw sharedAppsParseError("A new shared app takes no query items.");
    if (prefers(request, "resolution="))
        throw Refusal{403, "42501", "A shared app is never replaced: it is only ever added under a new code."};
    auto body = json::parseOrNothing(request.body);
    if (!body || !body->is_object())
        throw Refusal{400, "PGRST102", "The body must be one JSON object."};
    // Refusing unknown members also keeps a client from setting created_at, client or inserted_at
    // itself.
    for (const auto& [name, value] : body->items()) {
        if (name != "short_code" && name != "document")
            throw Refusal{400, "PGRST204", "Could not find the '" + name + "' column of 'shared_apps' that may be set"};
    }
    const auto codeMember = body->find("short_code");
    const auto documentMember = body->find("document");
    if (codeMember == body->end() || !codeMember->is_string() || documentMember == body->end())
        throw Refusal{400, "23502", "A shared app has a short_code text and a document."};
    const std::string code = sharedAppCode(codeMember->get_ref<const std::string&>());
    // A web name is stored only in the one form the application writes it in: any other (other
    // code points for the same letters, invisible, direction or separator characters, a path)
    // would be a look-alike of a name, or a page of its own beside it.
    if (!shareCodes::isStorableCode(code))
        throw Refusal{400, "23514",
                      "short_code is neither a share code nor a web name as the application writes it: 3 to 32 "
                      "lower-case letters, digits and inner hyphens, in NFC, not a reserved name."};
    if (!documentMember->is_object())
        throw Refusal{400, "22P02", "document must be a JSON object."};
    // The limit applies to the text as it will be stored, not as it was sent. A document of
    // exactly 4,194,304 bytes still passes.
    const std::string document = json::dump(*documentMember);
    if (document.size() > maxDocumentBytes)
        throw Refusal{413, "54000", "A shared app's document holds at most 4 MiB."};
    const double now = m_clock.now().unixSeconds();
    // Carries the result out of the transaction, so that a refusal is thrown only after it has
    // ended.
    enum class Outcome { stored, taken, limited } outcome = Outcome::stored;
    // The count and the insert need one transaction: with a limit of 10, two requests that had
    // both counted 9 could otherwise both add a row and make 11.
    m_store.transaction([&] {
        // Anyone holding the publishable key may add rows, so each address adds a bounded number.
        const auto recent = m_store.query("SELECT count(*) FROM shared_apps WHERE client = ? AND inserted_at > ?",
                                          {request.clientAddress, now - 3600});
        // The new row is not in the count yet: with a limit of 10, a count of 9 lets the tenth in
        // and a count of 10 is refused.
        if (static_cast<std::size_t>(std::get<std::int64_t>(recent.front().front())) >= m_insertsPerHour) {
            outcome = Outcome::limited;
            return;
        }
        // No changed row means the code was already there, and its row stays as it was. Such an
        // attempt adds nothing to the address's hourly count.
        if (m_store.execute("INSERT INTO shared_apps(short_code, document, created_at, client, inserted_at) "
                            "VALUES(?, ?, ?, ?, ?) ON CONFLICT(short_code) DO NOTHING",
                            {code, document, iso8601(m_clock.now()), request.clientAddress, now}) == 0)
            outcome = Outcome::taken;
    });
    switch (outcome) {
    case Outcome::limited:
        throw Refusal{429, "53400", "Too many apps were shared from this address this hour. Try again later."};
    case Outcome::taken:
        throw Refusal{409, "23505", "duplicate key value violates unique constraint \"shared_apps_pkey\""};
    case Outcome::stored: break;
    }
    return {201, {}, {}};
}

// An empty or unknown code gets a 404. A document without a usable name, be it missing, empty or
// not a string, still gets its page under the default title.
ServerResponse SharedApps::page(std::string_view escapedCode)
{
    const std::string code = percentDecoded(escapedCode, false);
    const auto rows = m_store.query("SELECT document FROM shared_apps WHERE short_code = ?", {code});
    if (escapedCode.empty() || rows.empty())
        return ServerResponse::error(404, "There is no shared app at this address.");
    const auto document = json::parseOrNothing(std::get<std::string>(rows.front().front()));
    std::string name = "A shared app";
    if (document && document->is_object()) {
        if (const auto found = document->find("name");
            found != document->end() && found->is_string() && !found->get_ref<const std::string&>().empty())
            name = text::replacingInvalidUtf8(found->get_ref<const std::string&>());
    }
    // The name is whatever the sharer put in the document, so its markup characters have to be
    // escaped before it stands in the page.
    const std::string title = escapedHTML(name);
    // The code is escaped twice, and in this order: first as a path segment of the link, then for
    // the HTML attribute that holds the link.
    const std::string link = escapedHTML("viruviredaro://a/" + http::escapePathSegment(code));
    return ServerResponse::html(200, "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
                                         "</title></head><body><h1>" + title + "</h1><p><a href=\"" + link +
                                         "\">Open the app in ViruviRedaro</a></p></body></html>");
}

} // namespace tarvik::backend
