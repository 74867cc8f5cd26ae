#pragma once

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/JsonFwd.hpp"
#include "TarvikPlatform/Time.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Lists the person's GitHub repositories, to open one without cloning it by hand. It sends
// nothing itself: it makes the request for one page and reads the answer; the caller holds the
// token, sends the request and judges the status.
namespace TarvikGitHubReader {

inline constexpr std::string_view defaultAPI = "https://api.github.com";

struct Repository {
    // "id" in decimal when it is an integer, else the full name.
    std::string id;
    // "owner/name".
    std::string fullName;
    bool isPrivate = false;
    std::string cloneURL;
    std::optional<tarvik::Date> updated;
    std::optional<std::string> describedAs;

    friend bool operator==(const Repository&, const Repository&) = default;
};

// One page (1 for the first) of up to 100 repositories, most recently updated first.
tarvik::http::Request request(std::string_view token, int page, std::string_view api = defaultAPI);
// The repositories of an answer's body, newest first; those without a full name or clone address
// are left out, and a body that is JSON but no list gives none. Throws the JSON reader's error
// when the body is not JSON.
std::vector<Repository> repositories(std::string_view body);

} // namespace TarvikGitHubReader

template <>
struct std::hash<TarvikGitHubReader::Repository> {
    std::size_t operator()(const TarvikGitHubReader::Repository& repository) const noexcept;
};

// Absent fields are left out; the first four keys are required.
template <>
struct tarvik::json::Coding<TarvikGitHubReader::Repository> {
    static Value encode(const TarvikGitHubReader::Repository& repository);
    static TarvikGitHubReader::Repository decode(const Value& value, const Path& path);
};
