#pragma once

#include "TarvikUI/Skills/GitHubReader.hpp"

#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// One skill read from a skill file.
struct TarvikSkillImport {
    std::string name;
    std::string command;
    std::string description;
    std::string instructions;
    // The address the file was read from.
    std::string source;
    friend bool operator==(const TarvikSkillImport&, const TarvikSkillImport&) = default;
};

// Why an import failed; `what()` is the sentence shown to the person.
class TarvikSkillImportError : public std::exception {
public:
    enum class Kind { notReachable, badURL, emptyBody, noSkillsInRepo };

    static TarvikSkillImportError notReachable(std::string message) { return {Kind::notReachable, std::move(message)}; }
    static TarvikSkillImportError badURL() { return {Kind::badURL, {}}; }
    static TarvikSkillImportError emptyBody() { return {Kind::emptyBody, {}}; }
    static TarvikSkillImportError noSkillsInRepo() { return {Kind::noSkillsInRepo, {}}; }

    Kind kind;
    // What `notReachable` carries; empty for the other cases.
    std::string message;

    std::string localizedDescription() const;
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const TarvikSkillImportError& a, const TarvikSkillImportError& b)
    {
        return a.kind == b.kind && a.message == b.message;
    }

private:
    TarvikSkillImportError(Kind kind, std::string message);
    std::string m_description;
};

// Turns a pasted link into skills: every SKILL.md of a public GitHub repository, or one skill
// file at any address. Keeps nothing and writes nothing. The reads block: call them on a worker.
namespace TarvikSkillImporter {

using Reader = tarvik::github::Reader;

struct Repository {
    std::string owner;
    std::string repo;
    std::string ref;
    friend bool operator==(const Repository&, const Repository&) = default;
};

// Throws TarvikSkillImportError (a stop request ends it with tarvik::http::Error, cancelled).
std::vector<TarvikSkillImport> fetchAll(std::string_view text, const Reader& reader, std::stop_token stop = {});
TarvikSkillImport fetch(std::string_view text, const Reader& reader, std::stop_token stop = {});

// How the text names a repository: a link on GitHub's web host to a repository or one of its
// folders, or the short form "owner/repository".
std::optional<Repository> githubRepo(std::string_view text);
// The address of a single skill file: a GitHub file page read from the raw host, any other web
// address as it is, or "owner/repository/path" on the raw host under "HEAD".
std::optional<std::string> normalizeFile(std::string_view text, const tarvik::github::Hosts& hosts = {});
std::optional<std::string> normalize(std::string_view text, const tarvik::github::Hosts& hosts = {});
// Reads a skill file's front matter and body; throws emptyBody when the body is empty.
TarvikSkillImport parse(std::string_view text, const std::string& source);
// The command of a name: letters and digits of any script lower-cased, every run of anything else
// one "-", never "-" at either end; "skill" when nothing is left.
std::string slug(std::string_view text);

} // namespace TarvikSkillImporter
