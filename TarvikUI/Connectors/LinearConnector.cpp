/*
 * Finds Linear issues by title and reads one as text, each with a single GraphQL query whose JSON
 * answer is picked apart by path. Both public methods build the query as a string and hand it to
 * linearPost, which adds the key and checks the HTTP status before the body is read. Outside text
 * must pass through graphQLString on its way into a query. An answer without data gives search an
 * empty list and fetch a notFound error.
 */
#include "TarvikUI/Connectors/LinearConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;

namespace {

constexpr auto linear = TarvikConnectorKind::linear;

// Outside text as the inside of a GraphQL string: it can end neither the string nor the line.
std::string graphQLString(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        // Each character is looked at once, so the backslashes added here are not escaped again:
        // a"b\c becomes a\"b\\c.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += ' ';
        else
            escaped += c;
    }
    return escaped;
}

// One GraphQL document posted; the answer read as JSON.
tarvik::json::Value linearPost(const std::string& document)
{
    const auto key = connectors::requireKey(linear);
    // The key is the whole Authorization value, with no Bearer in front, unlike Notion's. The
    // query travels inside a JSON object, so dump adds a second layer of escaping over the GraphQL
    // one.
    const auto response = connectors::send({.method = "POST",
                                            .url = connectors::address(linear, "/graphql"),
                                            .headers = {{"Content-Type", "application/json"}, {"Authorization", key}},
                                            .body = tarvik::json::dump(tarvik::json::Value{{"query", document}}),
                                            .timeout = std::chrono::seconds(15)});
    // Tested before the general failure below, which would otherwise report a refused key as just
    // another status.
    if (response.status == 401 || response.status == 403)
        throw TarvikConnectorError::unauthorised();
    if (!connectors::isSuccess(response.status))
        throw connectors::statusFailure(response.status);
    return connectors::objectAt(connectors::answer(response.body), "");
}

// An issue without a state is accepted and gives nothing, but a state that is there must have its
// name. The path grows with the step down, as in data.issue.state.
std::optional<std::string> stateName(const tarvik::json::Value& issue, const std::string& path)
{
    const auto* state = connectors::optionalObject(issue, "state", path);
    if (!state)
        return std::nullopt;
    return connectors::requiredText(*state, "name", path + ".state");
}

} // namespace

std::vector<TarvikConnectorItem> TarvikLinearConnector::search(std::string_view query)
{
    const auto text = tarvik::text::trimmingSpacesAndTabs(query);
    // A blank query drops the filter, leaving issues(first: 25). The query " login " is trimmed
    // and adds , filter: { title: { containsIgnoreCase: "login" } } after the 25.
    const std::string filter = text.empty()
                                   ? ""
                                   : ", filter: { title: { containsIgnoreCase: \"" + graphQLString(text) + "\" } }";
    const auto answer = linearPost("{ issues(first: 25" + filter + ") { nodes { identifier title state { name } } } }");
    const auto* data = connectors::optionalObject(answer, "data", "");
    if (!data)
        return {};
    const auto& nodes = connectors::requiredArray(connectors::requiredObject(*data, "issues", "data"), "nodes",
                                                  "data.issues");
    std::vector<TarvikConnectorItem> items;
    for (std::size_t index = 0; index < nodes.size(); ++index) {
        // The entry's place in the answer, such as data.issues.nodes[0] for the first, is given to
        // the readers below. One entry that fails a required read ends the whole search.
        const auto path = "data.issues.nodes[" + std::to_string(index) + "]";
        const auto& node = connectors::objectAt(nodes[index], path);
        const auto identifier = connectors::requiredText(node, "identifier", path);
        const auto title = connectors::requiredText(node, "title", path);
        const auto state = stateName(node, path);
        items.push_back({identifier, title, state ? identifier + " · " + *state : identifier, linear});
    }
    return items;
}

std::string TarvikLinearConnector::fetch(std::string_view itemId)
{
    const auto answer = linearPost("{ issue(id: \"" + graphQLString(itemId) +
                                   "\") { identifier title description state { name } } }");
    const auto* data = connectors::optionalObject(answer, "data", "");
    // Absent data and an absent issue end the same way, in notFound.
    const auto* issue = data ? connectors::optionalObject(*data, "issue", "data") : nullptr;
    if (!issue)
        throw TarvikConnectorError::notFound();
    const auto identifier = connectors::requiredText(*issue, "identifier", "data.issue");
    const auto title = connectors::requiredText(*issue, "title", "data.issue");
    const auto description = connectors::optionalText(*issue, "description", "data.issue");
    const auto state = stateName(*issue, "data.issue");
    return identifier + " — " + title + "\nState: " + state.value_or("unknown") + "\n\n" + description.value_or("");
}
