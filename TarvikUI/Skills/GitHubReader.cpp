/*
 * Builds GitHub addresses and interprets the answers, leaving the order of the calls to its users.
 * treeURL and fileURL give nothing when a piece is a dot segment, so no address exists to request.
 * get fetches an address under a size limit and returns the whole body, which readTree turns into
 * entries and isRateLimit can search for a spent allowance. Nothing is kept between calls.
 */
#include "TarvikUI/Skills/GitHubReader.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>

namespace tarvik::github {

bool isWebHost(std::string_view host)
{
    // Only A to Z in `host` is folded, so `webHostName` has to stay lower case. Lengths must agree
    // too: "GitHub.com" matches, "github.com." does not.
    return std::ranges::equal(host, webHostName, [](char hostCharacter, char expected) {
        return (hostCharacter >= 'A' && hostCharacter <= 'Z' ? hostCharacter - 'A' + 'a' : hostCharacter) == expected;
    });
}

bool isDotSegment(std::string_view piece)
{
    // Empty counts as well, since it would leave two slashes in a row.
    return piece.empty() || piece == "." || piece == "..";
}

std::optional<std::string> treeURL(std::string_view api, std::string_view owner, std::string_view repo,
                                   std::string_view ref)
{
    if (isDotSegment(owner) || isDotSegment(repo) || isDotSegment(ref))
        return std::nullopt;
    return std::string(api) + "/repos/" + http::escapePathSegment(owner) + "/" + http::escapePathSegment(repo) +
           "/git/trees/" + http::escapePathSegment(ref) + "?recursive=1";
}

std::optional<std::string> fileURL(std::string_view base, const std::vector<std::string_view>& pieces,
                                   std::string_view path)
{
    std::string url(base);
    for (std::string_view piece : pieces) {
        if (isDotSegment(piece))
            return std::nullopt;
        url += "/" + http::escapePathSegment(piece);
    }
    const std::vector<std::string_view> pathPieces = text::splitDroppingEmpty(path, '/');
    // The split drops empty pieces, so "a//b" is read as a/b. A leading slash would vanish the
    // same way, which is why `path` itself is tested for it.
    if (pathPieces.empty() || std::ranges::any_of(pathPieces, isDotSegment) || path.starts_with('/'))
        return std::nullopt;
    for (std::string_view piece : pathPieces)
        url += "/" + http::escapePathSegment(piece);
    return url;
}

std::optional<Tree> readTree(std::string_view body)
{
    const std::optional<json::Value> answer = json::parseOrNothing(body);
    if (!answer || !answer->is_object())
        return std::nullopt;
    const auto tree = answer->find("tree");
    if (tree == answer->end() || !tree->is_array() ||
        !std::ranges::all_of(*tree, [](const json::Value& entry) { return entry.is_object(); }))
        return std::nullopt;
    Tree read;
    const auto truncated = answer->find("truncated");
    read.truncated = truncated != answer->end() && truncated->is_boolean() && truncated->get<bool>();
    for (const json::Value& entry : *tree) {
        const auto path = entry.find("path");
        // Only this entry is skipped; an entry that is no object has already failed the whole
        // answer. A missing type is kept as empty text.
        if (path == entry.end() || !path->is_string())
            continue;
        const auto type = entry.find("type");
        read.entries.push_back(
            {path->get<std::string>(), type != entry.end() && type->is_string() ? type->get<std::string>() : ""});
    }
    return read;
}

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

http::Response get(http::Client& client, const std::string& url, std::vector<http::Header> headers,
                   std::chrono::seconds timeout, std::stop_token stop)
{
    std::string body;
    bool tooLarge = false;
    // A stop source of its own lets the size limit end the transfer without touching the caller's
    // token, so the two reasons can be told apart afterwards.
    std::stop_source cutOff;
    const std::stop_callback forward(stop, [&] { cutOff.request_stop(); });
    http::BodyHandler collect;
    collect.onChunk = [&](std::string_view chunk) {
        if (tooLarge)
            return;
        // `body` never grows past the limit, so the subtraction cannot wrap. A chunk that fills it
        // exactly is still taken.
        if (chunk.size() > mostAnswerBytes - body.size()) {
            tooLarge = true;
            cutOff.request_stop();
            return;
        }
        body.append(chunk);
    };
    http::Response response;
    try {
        response = client.stream({.url = url, .headers = std::move(headers), .timeout = timeout, .maxRedirects = 5},
                                 collect, cutOff.get_token());
    } catch (const http::Error&) {
        // An error that follows the cut-off is swallowed here and replaced below by the size
        // message; a stop by the caller wins over it.
        if (!tooLarge || stop.stop_requested())
            throw;
    }
    if (tooLarge)
        throw stop.stop_requested() ? http::Error(http::Error::Kind::cancelled, "the request was cancelled")
                                    : http::Error(http::Error::Kind::other, "The answer is too large to read.");
    response.body = std::move(body);
    return response;
}

} // namespace tarvik::github
