#include "TarvikMacApp/AgentBuilder/SkillImport.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tarvik::skillImport {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view notGitHub = "That is not a GitHub address.";
constexpr std::string_view noRepository = "That link has no repository in it.";
constexpr std::string_view unreadable = "Could not read that repository. Is it public?";
constexpr std::string_view rateLimited = "GitHub is limiting requests for now. Try again in a few minutes.";

constexpr std::array skillImportBranches{"main"sv, "master"sv};
constexpr std::array skillImportFolders{"skills/"sv, "agents/"sv, ".claude/skills/"sv};

std::string replacingAll(std::string text, std::string_view what, std::string_view with)
{
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

bool isGitHubWebHost(std::string_view host)
{
    constexpr std::string_view webHost = "github.com";
    return std::ranges::equal(host, webHost, [](char hostCharacter, char expected) {
        return (hostCharacter >= 'A' && hostCharacter <= 'Z' ? hostCharacter - 'A' + 'a' : hostCharacter) == expected;
    });
}

// A piece that would step out of the "/repos/" path instead of naming an owner or a repository.
bool isDotSegment(std::string_view piece)
{
    return piece.empty() || piece == "." || piece == "..";
}

// GitHub answers a spent allowance with 429, or with 403 and either no requests left, a time to
// wait, or a message saying so.
bool isRateLimit(const http::Response& response)
{
    if (response.status == 429)
        return true;
    if (response.status != 403)
        return false;
    if (response.header("x-ratelimit-remaining") == "0" || response.header("retry-after"))
        return true;
    const std::optional<json::Value> body = json::parseOrNothing(response.body);
    if (!body || !body->is_object() || !body->contains("message") || !(*body)["message"].is_string())
        return false;
    return text::lowercased((*body)["message"].get<std::string>()).find("rate limit") != std::string::npos;
}

// The paths of a tree answer, or nothing when the answer is not a tree.
std::optional<std::vector<std::string>> treePaths(const http::Response& response)
{
    if (response.status != 200)
        return std::nullopt;
    const std::optional<json::Value> body = json::parseOrNothing(response.body);
    if (!body || !body->is_object())
        return std::nullopt;
    const auto tree = body->find("tree");
    if (tree == body->end() || !tree->is_array() ||
        !std::ranges::all_of(*tree, [](const json::Value& entry) { return entry.is_object(); }))
        return std::nullopt;
    std::vector<std::string> paths;
    for (const json::Value& entry : *tree) {
        const auto path = entry.find("path");
        if (path != entry.end() && path->is_string())
            paths.push_back(path->get<std::string>());
    }
    return paths;
}

std::string addedNote(std::size_t count, const std::string& repository)
{
    if (count == 1)
        return "Added 1 skill from " + repository + ".";
    return "Added " + std::to_string(count) + " skills from " + repository + ".";
}

} // namespace

std::variant<Repository, std::string> repository(std::string_view link)
{
    const std::optional<Url> url = Url::parse(text::trimmingWhitespaceAndNewlines(link));
    if (!url || !isGitHubWebHost(url->host()))
        return std::string(notGitHub);
    std::vector<std::string> pieces;
    for (std::string_view piece : text::splitDroppingEmpty(url->path(), '/')) {
        std::optional<std::string> decoded = percentDecoded(piece);
        if (!decoded)
            return std::string(notGitHub);
        pieces.push_back(std::move(*decoded));
    }
    if (pieces.size() < 2)
        return std::string(noRepository);
    Repository named{pieces[0], replacingAll(pieces[1], ".git", "")};
    if (isDotSegment(named.owner) || isDotSegment(named.name))
        return std::string(noRepository);
    return named;
}

Outcome read(const Repository& repository, std::string_view api, http::Client& client, std::stop_token stop)
{
    for (std::string_view branch : skillImportBranches) {
        http::Request request{
            .url = std::string(api) + "/repos/" + http::escapePathSegment(repository.owner) + "/" +
                   http::escapePathSegment(repository.name) + "/git/trees/" + std::string(branch) + "?recursive=1",
            // GitHub refuses requests that do not say what sends them.
            .headers = {{"User-Agent", "ViruviRedaro"}},
            // A renamed repository answers with its new address.
            .maxRedirects = 5,
        };
        http::Response response;
        try {
            response = client.send(request, stop);
        } catch (const http::Error& error) {
            if (error.kind == http::Error::Kind::cancelled)
                throw;
            continue;
        }
        if (isRateLimit(response))
            return {{}, std::string(rateLimited)};
        const std::optional<std::vector<std::string>> paths = treePaths(response);
        if (!paths)
            continue;
        std::set<std::string> found = names(*paths);
        if (found.empty())
            found.insert(replacingAll(repository.name, "-", " "));
        return {found, addedNote(found.size(), repository.name)};
    }
    return {{}, std::string(unreadable)};
}

std::set<std::string> names(const std::vector<std::string>& paths)
{
    std::set<std::string> found;
    for (const std::string& path : paths) {
        for (std::string_view folder : skillImportFolders) {
            if (!path.starts_with(folder))
                continue;
            const std::string_view rest = std::string_view(path).substr(folder.size());
            const std::vector<std::string_view> pieces = text::splitDroppingEmpty(rest, '/');
            std::string name(pieces.empty() ? rest : pieces.front());
            name = replacingAll(replacingAll(replacingAll(std::move(name), ".md", ""), "-", " "), "_", " ");
            if (!name.empty())
                found.insert(std::move(name));
        }
    }
    return found;
}

} // namespace tarvik::skillImport
