#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What every client of the hosted backend needs: its addresses, the one shared connection, and
// lenient reads of the JSON it answers with.
namespace tarvik::hosted {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// `base` followed by the query items in their order, each name and value escaped so that no
// outside text can add an item or change the path.
std::string withQuery(std::string base, const QueryItems& query);

// The project address with `path` appended and the query items in their order, each value escaped
// so that no outside text can add an item or change the path.
std::string address(std::string_view path, const QueryItems& query = {});

// The headers of a call made for the signed-in person: the publishable key, the bearer token, then
// `more` in its order.
std::vector<http::Header> signedHeaders(std::string_view key, std::string_view accessToken,
                                        std::vector<http::Header> more = {});

// The connection every hosted call goes through unless a caller passes its own.
std::shared_ptr<http::Client> sharedSession();

bool isSuccess(int status);

// The body read as a JSON object; anything else reads as an empty object.
json::Value objectOrEmpty(std::string_view body);

// The body read as table rows: a JSON array of objects; anything else reads as nothing.
std::optional<json::Value> rowsOrNothing(std::string_view body);

// The rows one page of a table's answer holds, by its "Content-Range: <first>-<last>/<total>"
// header: the backend answers at most a page at a time, and the next page is asked for with
// "offset=<last + 1>". Nothing for an empty page or an answer without such a header.
struct PageRange {
    std::size_t first = 0;
    std::size_t last = 0;
    // Every row there is, when the request asked for a count ("Prefer: count=exact").
    std::optional<std::size_t> total;
};
std::optional<PageRange> pageRangeOf(const http::Response& answer);

// The member's text when it is one.
std::optional<std::string> text(const json::Value& object, std::string_view key);

// The text of a keychain item holding a token; an empty item counts as absent.
std::optional<std::string> storedToken(std::string_view account);

} // namespace tarvik::hosted
