#pragma once

#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik::http {
class Client;
}

// Skill names read from the file tree of a public GitHub repository, without credentials.
namespace tarvik::skillImport {

struct Repository {
    std::string owner;
    // Without any ".git".
    std::string name;
    friend bool operator==(const Repository&, const Repository&) = default;
};

// The repository a GitHub link names, or the sentence saying why it names none.
std::variant<Repository, std::string> repository(std::string_view link);

// What an import found: the names (empty when it failed) and the sentence for the person.
struct Outcome {
    std::set<std::string> names;
    std::string note;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Reads the tree of the "main" branch, else of "master", from the REST interface at `api`.
// Blocking: call it on a worker thread.
Outcome read(const Repository& repository, std::string_view api, http::Client& client, std::stop_token stop = {});

// The skill names a tree's paths hold: the first piece under "skills/", "agents/" and
// ".claude/skills/", without ".md", dashes and underscores turned into spaces.
std::set<std::string> names(const std::vector<std::string>& paths);

} // namespace tarvik::skillImport
