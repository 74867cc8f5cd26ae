/*
 * Builds the request for one page of a person's repositories and turns the answer's body into a
 * sorted list. Parsing is lenient about single fields but requires a full name and clone address.
 * Sorting covers one body only, so a caller that joins several pages has to order the result
 * itself. The saved JSON form uses its own keys and is separate from GitHub's.
 */
#include "TarvikKit/Connectors/GitHubReader.hpp"

#include "TarvikKit/HashCombine.hpp"
#include "TarvikPlatform/Json.hpp"

#include <algorithm>

namespace TarvikGitHubReader {

tarvik::http::Request request(std::string_view token, int page, std::string_view api)
{
    // The path is appended to api as given, so api should not end in a slash. The page is not
    // checked either.
    return {.method = "GET",
            .url = std::string(api) + "/user/repos?per_page=100&page=" + std::to_string(page) +
                   "&sort=updated&affiliation=owner,collaborator,organization_member",
            .headers = {{"Authorization", "Bearer " + std::string(token)},
                        {"Accept", "application/vnd.github+json"},
                        {"X-GitHub-Api-Version", "2022-11-28"}},
            .timeout = std::chrono::seconds(60)};
}

std::vector<Repository> repositories(std::string_view body)
{
    const tarvik::json::Value answer = tarvik::json::parse(body);
    std::vector<Repository> found;
    if (!answer.is_array())
        return found;
    // A missing key and a value that is not a string, null included, both come back as nothing.
    const auto text = [](const tarvik::json::Value& object, const char* key) -> std::optional<std::string> {
        const auto value = object.find(key);
        if (value == object.end() || !value->is_string())
            return std::nullopt;
        return value->get<std::string>();
    };
    for (const auto& object : answer) {
        // One entry that is not an object discards the whole answer, including repositories
        // already collected.
        if (!object.is_object())
            return {};
        const auto fullName = text(object, "full_name");
        const auto cloneURL = text(object, "clone_url");
        if (!fullName || !cloneURL)
            continue;
        const auto id = object.find("id");
        const auto isPrivate = object.find("private");
        std::optional<tarvik::Date> updated;
        // The internet date-time form without fractional seconds, as GitHub writes it.
        if (const auto stamp = text(object, "updated_at"); stamp && stamp->find('.') == std::string::npos)
            updated = tarvik::parseIso8601(*stamp);
        // An integer id 42 becomes "42"; a missing or non-integer one falls back to the full name,
        // so the id is never left unset.
        found.push_back({id != object.end() && id->is_number_integer() ? id->dump() : *fullName, *fullName,
                         isPrivate != object.end() && isPrivate->is_boolean() && isPrivate->get<bool>(), *cloneURL,
                         updated, text(object, "description")});
    }
    // Undated repositories compare as -1e300 and so go last: dates 5, none, 9 come out as 9, 5,
    // none. The stable sort keeps ties in the order GitHub sent them.
    std::ranges::stable_sort(found, [](const Repository& a, const Repository& b) {
        return a.updated.value_or(tarvik::Date{-1e300}) > b.updated.value_or(tarvik::Date{-1e300});
    });
    return found;
}

} // namespace TarvikGitHubReader

std::size_t std::hash<TarvikGitHubReader::Repository>::operator()(
    const TarvikGitHubReader::Repository& repository) const noexcept
{
    return tarvik::HashFeed()
        .add(repository.id)
        .add(repository.fullName)
        .add(repository.isPrivate)
        .add(repository.cloneURL)
        .add(repository.updated)
        .add(repository.describedAs)
        .value();
}

namespace tarvik::json {

Value Coding<TarvikGitHubReader::Repository>::encode(const TarvikGitHubReader::Repository& repository)
{
    return ObjectWriter()
        .set("id", repository.id)
        .set("fullName", repository.fullName)
        .set("isPrivate", repository.isPrivate)
        .set("cloneURL", repository.cloneURL)
        .set("updated", repository.updated)
        .set("describedAs", repository.describedAs)
        .take();
}

TarvikGitHubReader::Repository Coding<TarvikGitHubReader::Repository>::decode(const Value& value, const Path& path)
{
    // Reads what encode wrote, where the id is already a string; GitHub's own objects go through
    // repositories() instead.
    const ObjectReader o(value, path);
    return {o.required<std::string>("id"), o.required<std::string>("fullName"),
            o.required<bool>("isPrivate"), o.required<std::string>("cloneURL"),
            o.optional<Date>("updated"),   o.optional<std::string>("describedAs")};
}

} // namespace tarvik::json
