/*
 * Lists the repositories a pasted token can reach and turns one of them into a short text. Both
 * public methods go through one GET helper, which reads the kept key on each call, adds it as a
 * bearer token and turns an unsuccessful answer into a thrown connector error. The ids that search
 * hands out are full repository names, and fetch splits such a name again to build its address. No
 * state is kept between calls.
 */
#include "TarvikUI/Connectors/GitHubConnector.hpp"

#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"

#include <chrono>

namespace connectors = tarvik::connectors;

namespace {

constexpr auto gitHub = TarvikConnectorKind::github;

// One GET of the REST API; the body of a 2xx answer.
std::string gitHubGet(const std::string& path)
{
    const auto key = connectors::requireKey(gitHub);
    const auto response = connectors::send({.url = connectors::address(gitHub, path),
                                            .headers = {{"Authorization", "Bearer " + key},
                                                        {"Accept", "application/vnd.github+json"},
                                                        {"X-GitHub-Api-Version", "2022-11-28"}},
                                            .timeout = std::chrono::seconds(25)});
    // Checked before the message in the body is looked at, so a refused token gives the
    // unauthorised error whatever text GitHub sends along.
    if (response.status == 401 || response.status == 403)
        throw TarvikConnectorError::unauthorised();
    if (connectors::isSuccess(response.status))
        return response.body;
    // The service's own message is preferred. A body that is not JSON, or has no text under
    // "message", falls through to the error built from the status alone.
    if (auto parsed = tarvik::json::parseOrNothing(response.body)) {
        if (auto message = connectors::text(*parsed, "message"))
            throw connectors::serviceFailure(*message, key);
    }
    throw connectors::statusFailure(response.status);
}

} // namespace

std::vector<TarvikConnectorItem> TarvikGitHubConnector::search(std::string_view query)
{
    const auto repositories = connectors::parsed(
        gitHubGet("/user/repos?per_page=50&sort=updated&affiliation=owner,collaborator"));
    if (!connectors::isArrayOfObjects(repositories))
        throw connectors::unreachable();
    // Trimmed and lowercased once, then compared with each lowercased name: " Tar " becomes "tar"
    // and matches "Octo/Guitars". An empty needle keeps every named repository.
    const auto needle = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(query));
    std::vector<TarvikConnectorItem> items;
    for (const auto& repository : repositories) {
        const auto fullName = connectors::text(repository, "full_name");
        if (!fullName || (!needle.empty() && tarvik::text::lowercased(*fullName).find(needle) == std::string::npos))
            continue;
        const auto* isPrivate = connectors::member(repository, "private");
        // Only a JSON true counts as private; a missing or non-boolean value reads as public.
        const std::string visibility = isPrivate && isPrivate->is_boolean() && isPrivate->get<bool>() ? "private"
                                                                                                      : "public";
        const auto branch = connectors::text(repository, "default_branch").value_or("main");
        items.push_back({*fullName, *fullName, visibility + " · " + branch, gitHub});
    }
    return items;
}

std::string TarvikGitHubConnector::fetch(std::string_view itemId)
{
    connectors::requireKey(gitHub);
    // "owner/name" is two segments of the address, each escaped on its own; nothing else names a
    // repository.
    const auto slash = itemId.find('/');
    // Refuses "name", "/name", "owner/" and "a/b/c". For "owner/" the slash is at 5 and the size
    // is 6, so slash + 1 equals the size and the name would be empty.
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == itemId.size() ||
        itemId.find('/', slash + 1) != std::string_view::npos)
        throw TarvikConnectorError::notFound();
    const auto repository = connectors::parsed(gitHubGet("/repos/" + connectors::segment(itemId.substr(0, slash)) +
                                                         "/" + connectors::segment(itemId.substr(slash + 1))));
    if (!repository.is_object())
        throw TarvikConnectorError::notFound();
    const auto* issues = connectors::member(repository, "open_issues_count");
    // A missing or non-integer count is shown as 0 rather than failing the whole description.
    const auto issueCount = issues && issues->is_number_integer() ? issues->get<std::int64_t>() : 0;
    return std::string(itemId) + "\n" + connectors::text(repository, "description").value_or("") +
           "\nDefault branch: " + connectors::text(repository, "default_branch").value_or("main") +
           "\nOpen issues: " + std::to_string(issueCount) +
           "\nLast pushed: " + connectors::text(repository, "updated_at").value_or("");
}
