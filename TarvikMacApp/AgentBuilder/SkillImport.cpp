/*
 * Turns a pasted link into an owner and a repository name, then asks the REST interface for that
 * repository's file tree, one branch after another, and reduces the paths to a set of skill names.
 * Bad links, failed requests and unreadable answers come back as sentences to show, while a
 * cancelled request leaves read() as an exception. The owner and name that read() puts into its
 * request are the ones repository() has decoded and checked. names() needs no network and works on
 * the paths alone.
 */
#include "TarvikMacApp/AgentBuilder/SkillImport.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikUI/Skills/GitHubReader.hpp"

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

// Asked in this order, and the first branch with a readable tree ends the search.
constexpr std::array skillImportBranches{"main"sv, "master"sv};
constexpr std::array skillImportFolders{"skills/"sv, "agents/"sv, ".claude/skills/"sv};

std::string replacingAll(std::string text, std::string_view what, std::string_view with)
{
    // The search resumes behind the inserted text, so a replacement that contains `what` is not
    // replaced again. `what` must not be empty: an empty string is found at every position and the
    // loop would not end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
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
    if (!url || !github::isWebHost(url->host()))
        return std::string(notGitHub);
    std::vector<std::string> pieces;
    // The path is split before decoding, so an encoded slash (%2F) stays inside its piece instead
    // of making two.
    for (std::string_view piece : text::splitDroppingEmpty(url->path(), '/')) {
        std::optional<std::string> decoded = percentDecoded(piece);
        if (!decoded)
            return std::string(notGitHub);
        pieces.push_back(std::move(*decoded));
    }
    if (pieces.size() < 2)
        return std::string(noRepository);
    // Later pieces are ignored: "/ann/tool.git/tree/main" gives owner "ann" and name "tool".
    Repository named{pieces[0], replacingAll(pieces[1], ".git", "")};
    // Checked after decoding and after ".git" is gone, because both can produce dots: "%2E%2E" and
    // "...git" each become "..".
    if (github::isDotSegment(named.owner) || github::isDotSegment(named.name))
        return std::string(noRepository);
    return named;
}

Outcome read(const Repository& repository, std::string_view api, http::Client& client, std::stop_token stop)
{
    // Set while every branch asked so far failed in the network rather than being answered, so that
    // an import offline names the host it could not reach instead of doubting the repository.
    std::optional<std::string> unreached;
    bool answered = false;
    for (std::string_view branch : skillImportBranches) {
        const std::optional<std::string> url = github::treeURL(api, repository.owner, repository.name, branch);
        if (!url)
            break;
        http::Response response;
        try {
            // GitHub refuses requests that do not say what sends them.
            response = github::get(client, *url, {{"User-Agent", "ViruviRedaro"}}, std::chrono::seconds(60), stop);
        } catch (const http::Error& error) {
            // The caller stopped this import itself, so it gets the exception and no sentence.
            if (error.kind == http::Error::Kind::cancelled)
                throw;
            const auto address = Url::parse(*url);
            unreached = "Could not reach " + (address ? address->host() : std::string(api)) + " — " + error.what() +
                        ".";
            continue;
        }
        answered = true;
        // A rate limit ends the import at once, before the status is looked at and without asking
        // the next branch.
        if (github::isRateLimit(response))
            return {{}, std::string(github::rateLimitSentence)};
        const std::optional<github::Tree> tree = response.status == 200 ? github::readTree(response.body)
                                                                        : std::nullopt;
        if (!tree)
            continue;
        std::vector<std::string> paths;
        for (const github::TreeEntry& entry : tree->entries)
            paths.push_back(entry.path);
        std::set<std::string> found = names(paths);
        // A readable tree without skill folders still counts as one skill named after the
        // repository: "my-skills" gives "my skills". A successful outcome therefore has at least
        // one name.
        if (found.empty())
            found.insert(replacingAll(repository.name, "-", " "));
        return {found, addedNote(found.size(), repository.name)};
    }
    // If "main" fails in the network but "master" is answered with 404, `answered` is true and the
    // sentence about the repository is used.
    if (unreached && !answered)
        return {{}, *unreached};
    return {{}, std::string(unreadable)};
}

std::set<std::string> names(const std::vector<std::string>& paths)
{
    std::set<std::string> found;
    for (const std::string& path : paths) {
        for (std::string_view folder : skillImportFolders) {
            // The folder must open the path: "docs/skills/a.md" does not count.
            if (!path.starts_with(folder))
                continue;
            const std::string_view rest = std::string_view(path).substr(folder.size());
            const std::vector<std::string_view> pieces = text::splitDroppingEmpty(rest, '/');
            std::string name(pieces.empty() ? rest : pieces.front());
            // "skills/code-review/SKILL.md" and "skills/code_review.md" both become "code review",
            // which the set keeps once.
            name = replacingAll(replacingAll(replacingAll(std::move(name), ".md", ""), "-", " "), "_", " ");
            if (!name.empty())
                found.insert(std::move(name));
        }
    }
    return found;
}

} // namespace tarvik::skillImport
