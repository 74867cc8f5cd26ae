#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::http {
class Client;
struct Header;
struct Response;
} // namespace tarvik::http

// Reading public GitHub repositories without credentials: which links are GitHub's, the addresses
// of a tree listing and of a raw file (each piece of outside text escaped as one path segment),
// the tree answer, and how GitHub says its allowance is spent. Every reader of GitHub goes through
// here, so that a look-alike host or a ".." in a path is refused the same way everywhere.
namespace tarvik::github {

// The three hosts, injectable so that tests replay recorded answers from loopback.
struct Hosts {
    std::string web = "https://github.com";
    std::string api = "https://api.github.com";
    std::string raw = "https://raw.githubusercontent.com";
};

// What a reader of GitHub reads through.
struct Reader {
    std::shared_ptr<http::Client> client;
    Hosts hosts;
};

inline constexpr std::string_view webHostName = "github.com";
inline constexpr std::string_view rawHostName = "raw.githubusercontent.com";
inline constexpr std::string_view rateLimitSentence =
    "GitHub is limiting requests for now. Try again in a few minutes.";

// Exactly GitHub's web host, in any letter case: "github.com.evil.example" and "evilgithub.com"
// are not it.
bool isWebHost(std::string_view host);
// A piece that would step out of its place in a path instead of naming something.
bool isDotSegment(std::string_view piece);

// "<api>/repos/<owner>/<repo>/git/trees/<ref>?recursive=1"; nothing when a piece is a dot segment.
std::optional<std::string> treeURL(std::string_view api, std::string_view owner, std::string_view repo,
                                   std::string_view ref);
// "<base>/<owner>/<repo>/<ref>/<path…>" (base: the raw host, or the web host with "blob" as the
// first piece of `ref`); nothing when any piece, of the path too, is a dot segment.
std::optional<std::string> fileURL(std::string_view base, const std::vector<std::string_view>& pieces,
                                   std::string_view path);

struct TreeEntry {
    std::string path;
    std::string type;
    friend bool operator==(const TreeEntry&, const TreeEntry&) = default;
};

struct Tree {
    // Entries with a text "path", in the listed order.
    std::vector<TreeEntry> entries;
    // GitHub listed only part of the repository: what is missing cannot be known.
    bool truncated = false;
};

// The tree of an answer body; nothing when it is not an object whose "tree" is an array of objects.
std::optional<Tree> readTree(std::string_view body);

// GitHub answers a spent allowance with 429, or with 403 and either no requests left, a time to
// wait, or a message saying so.
bool isRateLimit(const http::Response& response);

// The most a GitHub answer may hold. GitHub cuts a tree listing short well below this, and a skill
// file is far smaller; a body past it is an answer nobody can use, so it is not read to the end.
inline constexpr std::size_t mostAnswerBytes = 16 * 1024 * 1024;

// A GET with `headers`, following a renamed repository's redirects. Throws http::Error: `other`
// for a body longer than `mostAnswerBytes`, cut off as soon as it is.
http::Response get(http::Client& client, const std::string& url, std::vector<http::Header> headers,
                   std::chrono::seconds timeout, std::stop_token stop = {});

} // namespace tarvik::github
