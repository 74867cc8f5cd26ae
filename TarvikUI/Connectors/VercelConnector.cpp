/*
 * Lists Vercel projects scope by scope and reports the latest deployment of one. Search asks for
 * the personal scope and then for each team, and notes in a process-wide memory which team a
 * project was found under. Fetch looks the team up there, because a team's project has to be asked
 * for with its team id, and runs a search to fill the memory when it finds none. Both read the
 * stored key first, so a missing key ends the call before any request.
 */
#include "TarvikUI/Connectors/VercelConnector.hpp"

#include "TarvikPlatform/Hash.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/Connectors/ConnectorRequest.hpp"
#include "TarvikUI/Connectors/OAuthHTTP.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace connectors = tarvik::connectors;

namespace {

constexpr auto vercel = TarvikConnectorKind::vercel;

// One place to look for projects. No team id means the personal scope, for which the requests
// carry no teamId parameter.
struct Scope {
    std::optional<std::string> teamId;
    std::string label;
};

// The flag tells teams that Vercel listed from a default team taken from the account; search needs
// it to explain an empty result.
struct Scopes {
    std::vector<Scope> teams;
    bool fromTeamListing = false;
};

// Which team each project was last found under. It is kept per token (by the token's digest, never
// the token itself): a team one token can see says nothing about another token's projects.
class ScopeMemory {
public:
    static ScopeMemory& shared()
    {
        static ScopeMemory memory;
        return memory;
    }

    // Finding a project in the personal scope erases its entry, so a project that has left a team
    // is no longer asked for there.
    void found(const std::string& token, const std::string& project, const std::optional<std::string>& teamId)
    {
        std::lock_guard lock(m_lock);
        if (teamId)
            m_known[{token, project}] = *teamId;
        else
            m_known.erase({token, project});
    }

    // An empty answer has two meanings the caller cannot tell apart: the project is personal, or
    // it has not been seen yet. The team id is copied out while the lock is held.
    std::optional<std::string> team(const std::string& token, const std::string& project)
    {
        std::lock_guard lock(m_lock);
        const auto found = m_known.find({token, project});
        return found == m_known.end() ? std::nullopt : std::optional(found->second);
    }

private:
    std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, std::string> m_known;
};

// One GET of the REST API; the body of a 2xx answer.
std::string vercelGet(const std::string& path)
{
    const auto key = connectors::requireKey(vercel);
    const auto response = TarvikOAuthHTTP::send(connectors::address(vercel, path), key, "application/json");
    if (connectors::isSuccess(response.status))
        return response.body;
    if (auto parsed = tarvik::json::parseOrNothing(response.body)) {
        if (const auto* error = connectors::member(*parsed, "error")) {
            if (auto message = connectors::text(*error, "message"))
                throw connectors::serviceFailure(*message, key);
        }
    }
    throw connectors::statusFailure(response.status);
}

// Turns a refused request, a failed one and a body that is not JSON alike into no value, so that
// looking for teams cannot stop a search.
std::optional<tarvik::json::Value> vercelAnswer(const std::string& path)
{
    try {
        return tarvik::json::parseOrNothing(vercelGet(path));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The teams the token can list, or else the account's default team. Never fails: a token that can
// see no team still has its personal scope.
Scopes vercelTeams()
{
    if (auto listing = vercelAnswer("/v2/teams?limit=20")) {
        const auto* teams = connectors::objects(*listing, "teams");
        // An empty list is treated like a failed one and falls through to the account's default
        // team.
        if (teams && !teams->empty()) {
            Scopes scopes{{}, true};
            for (const auto& team : *teams) {
                // A team without an id cannot be asked for and is skipped. The label is the name,
                // else the slug, else the id.
                if (auto id = connectors::text(team, "id"))
                    scopes.teams.push_back(
                        {*id, connectors::text(team, "name").value_or(connectors::text(team, "slug").value_or(*id))});
            }
            return scopes;
        }
    }
    if (auto account = vercelAnswer("/v2/user")) {
        const auto* user = connectors::member(*account, "user");
        if (user && user->is_object()) {
            if (auto teamId = connectors::text(*user, "defaultTeamId"); teamId && !teamId->empty())
                return {{{*teamId, connectors::text(*user, "username").value_or("team")}}, false};
        }
    }
    return {};
}

// Reads the first deployment listed. One without a readyState gives the same words as a project
// with no deployments at all.
std::string latestState(const tarvik::json::Value& project)
{
    if (const auto* deployments = connectors::objects(project, "latestDeployments");
        deployments && !deployments->empty()) {
        if (auto state = connectors::text(deployments->front(), "readyState"))
            return *state;
    }
    return "no deployments yet";
}

} // namespace

std::vector<TarvikConnectorItem> TarvikVercelConnector::search(std::string_view query)
{
    const auto token = tarvik::sha256Hex(connectors::requireKey(vercel));
    const auto teams = vercelTeams();
    // The personal scope comes first, so for a project listed in both places the later team entry
    // is the one remembered.
    std::vector<Scope> scopes{{std::nullopt, "personal"}};
    scopes.insert(scopes.end(), teams.teams.begin(), teams.teams.end());
    const auto needle = tarvik::text::lowercased(tarvik::text::trimmingSpacesAndTabs(query));

    std::vector<TarvikConnectorItem> items;
    std::optional<TarvikConnectorError> failure;
    for (const auto& scope : scopes) {
        // A scope that fails keeps its own reason (a refused key, a rate limit, a redirect), so that
        // an empty result says what went wrong rather than guessing at the connection.
        std::optional<tarvik::json::Value> answer;
        // One failing scope does not end the search: the loop goes on, and a later failure
        // replaces an earlier one.
        try {
            answer = tarvik::json::parseOrNothing(vercelGet(
                "/v9/projects?limit=50" + (scope.teamId ? "&teamId=" + connectors::segment(*scope.teamId) : "")));
        } catch (const TarvikConnectorError& error) {
            failure = error;
            continue;
        }
        const auto* projects = answer ? connectors::objects(*answer, "projects") : nullptr;
        if (!projects) {
            failure = connectors::unreachable();
            continue;
        }
        for (const auto& project : *projects) {
            const auto id = connectors::text(project, "id");
            const auto name = connectors::text(project, "name");
            if (!id || !name)
                continue;
            // Noted before the name filter, so a search for one project also teaches fetch where
            // the others live.
            ScopeMemory::shared().found(token, *id, scope.teamId);
            if (!needle.empty() && tarvik::text::lowercased(*name).find(needle) == std::string::npos)
                continue;
            const auto state = latestState(project);
            // The scope's label is added only when there is more than one scope to tell apart;
            // with the personal scope alone the state stands by itself.
            items.push_back({*id, *name, scopes.size() == 1 ? state : scope.label + " · " + state, vercel});
        }
    }
    // Projects found in one scope outweigh a failure in another, so the failure is thrown only
    // when there is nothing to show.
    if (!items.empty())
        return items;
    if (failure)
        throw *failure;
    // With no query, no project and no failure, the token's scope is the likely reason, unless
    // Vercel did list teams. A query that matches nothing returns an empty list instead.
    if (query.empty() && !teams.fromTeamListing)
        throw TarvikConnectorError::failed(TarvikL10n::s("vercel.wrongScope"));
    return items;
}

std::string TarvikVercelConnector::fetch(std::string_view itemId)
{
    const auto token = tarvik::sha256Hex(connectors::requireKey(vercel));
    const std::string project(itemId);
    auto teamId = ScopeMemory::shared().team(token, project);
    // Personal projects are never stored, so each fetch of one runs this search again before
    // asking without a team.
    if (!teamId) {
        try {
            search("");
        } catch (const std::exception&) {
            // Only the memory it fills matters here; the fetch below reports its own failure.
        }
        teamId = ScopeMemory::shared().team(token, project);
    }
    const auto answer = connectors::parsed(vercelGet("/v6/deployments?projectId=" + connectors::segment(project) +
                                                     "&limit=1" +
                                                     (teamId ? "&teamId=" + connectors::segment(*teamId) : "")));
    const auto* deployments = connectors::objects(answer, "deployments");
    if (!deployments)
        throw TarvikConnectorError::notFound();
    if (deployments->empty())
        return TarvikL10n::s("vercel.noDeployments");
    const auto& latest = deployments->front();
    // The state may stand under either field name, so both are tried before "unknown".
    const auto state =
        connectors::text(latest, "state").value_or(connectors::text(latest, "readyState").value_or("unknown"));
    return "Project: " + project + "\nLatest deployment: https://" + connectors::text(latest, "url").value_or("") +
           "\nState: " + state + " (" + connectors::text(latest, "target").value_or("preview") + ")";
}
