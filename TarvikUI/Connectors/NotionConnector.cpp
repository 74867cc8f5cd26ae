/*
 * Searches Notion and reads a page's blocks as plain text over its REST interface. Both public
 * methods take the stored key, send one request and pass the answer to notionResults, which judges
 * the status and finds the list of results. The reading is lenient: an entry that lacks an
 * expected field is skipped or given a substitute, and the rest is still returned. Only the one
 * page of results that was asked for is read.
 */
#include "TarvikUI/Connectors/NotionConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;
using tarvik::json::Value;

namespace {

constexpr auto notion = TarvikConnectorKind::notion;

// The answer's "results" list. The status is looked at first, so that an error answer is reported
// rather than read as an empty page.
const Value* notionResults(const tarvik::http::Response& response, const std::string& key, Value& body)
{
    // Only 401 counts as a refused key. Another failure shows the service's own message if the
    // body parses and has one, else the general unreachable error.
    if (response.status == 401)
        throw TarvikConnectorError::unauthorised();
    if (!connectors::isSuccess(response.status)) {
        const auto error = tarvik::json::parseOrNothing(response.body);
        if (auto message = error ? connectors::text(*error, "message") : std::nullopt)
            throw connectors::serviceFailure(*message, key);
        throw connectors::unreachable();
    }
    // The parsed answer goes into the caller's variable because the returned pointer refers into
    // it; body has to live as long as the results are used.
    body = connectors::parsed(response.body);
    return connectors::objects(body, "results");
}

// The "plain_text" of each rich-text piece, run together.
std::string plainText(const Value& pieces)
{
    std::string joined;
    for (const auto& piece : pieces)
        joined += connectors::text(piece, "plain_text").value_or("");
    return joined;
}

// The title may sit in two places: directly on the result, or in whichever property has the type
// "title". That property's own name does not matter, so {"Task": {"type": "title", "title":
// [...]}} is found as well as one called "Name". An empty title counts as none, and the search
// goes on.
std::optional<std::string> resultTitle(const Value& result)
{
    if (const auto* title = connectors::objects(result, "title")) {
        if (auto text = plainText(*title); !text.empty())
            return text;
    }
    const auto* properties = connectors::member(result, "properties");
    if (!properties || !properties->is_object())
        return std::nullopt;
    for (const auto& property : *properties) {
        if (connectors::text(property, "type") != "title")
            continue;
        if (const auto* title = connectors::objects(property, "title")) {
            if (auto text = plainText(*title); !text.empty())
                return text;
        }
    }
    return std::nullopt;
}

} // namespace

std::vector<TarvikConnectorItem> TarvikNotionConnector::search(std::string_view query)
{
    const auto key = connectors::requireKey(notion);
    Value request{{"page_size", 10}};
    // An empty query is left out of the request altogether, which asks Notion for whatever the key
    // can see.
    if (!query.empty())
        request["query"] = std::string(query);
    const auto response = connectors::send({.method = "POST",
                                            .url = connectors::address(notion, "/v1/search"),
                                            .headers = {{"Authorization", "Bearer " + key},
                                                        {"Notion-Version", std::string(version)},
                                                        {"Content-Type", "application/json"}},
                                            .body = tarvik::json::dump(request),
                                            .timeout = std::chrono::seconds(25)});
    Value body;
    std::vector<TarvikConnectorItem> items;
    const auto* results = notionResults(response, key, body);
    if (!results)
        return items;
    for (const auto& result : *results) {
        auto id = connectors::text(result, "id");
        // Without an id the entry could not be fetched later, so it is left out.
        if (!id)
            continue;
        items.push_back({std::move(*id), resultTitle(result).value_or(TarvikL10n::s("notion.untitled")),
                         connectors::text(result, "object").value_or(""), notion});
    }
    return items;
}

std::string TarvikNotionConnector::fetch(std::string_view itemId)
{
    const auto key = connectors::requireKey(notion);
    // The id goes through segment before it joins the path, so that it stays one part of the
    // address. A page is itself a block in Notion, which is why its content is read as block
    // children.
    const auto response = connectors::send(
        {.url = connectors::address(notion, "/v1/blocks/" + connectors::segment(itemId) + "/children?page_size=100"),
         .headers = {{"Authorization", "Bearer " + key}, {"Notion-Version", std::string(version)}},
         .timeout = std::chrono::seconds(25)});
    Value body;
    const auto* blocks = notionResults(response, key, body);
    if (!blocks)
        return {};
    std::string page;
    for (const auto& block : *blocks) {
        // A block keeps its content under a member named after its type: {"type": "paragraph",
        // "paragraph": {"rich_text": [...]}}. Each step down is taken only if the one before it
        // was found.
        const auto type = connectors::text(block, "type");
        const auto* entry = type ? connectors::member(block, *type) : nullptr;
        const auto* richText = entry ? connectors::objects(*entry, "rich_text") : nullptr;
        const auto line = richText ? plainText(*richText) : std::string();
        // Blocks without text, such as dividers, add no blank line, and the break goes before each
        // later line. Texts "A", "" and "B" give "A\nB", with no break at the end.
        if (line.empty())
            continue;
        if (!page.empty())
            page += '\n';
        page += line;
    }
    return page;
}
