/*
 * Resolves pasted text to skill files, downloads them and parses each into a TarvikSkillImport.
 * fetchAll() first asks githubRepo() whether the text names a repository; if so,
 * discoverSkillFiles() lists its tree and every file found is fetched, otherwise normalizeFile()
 * must give one address. All requests go through get(), which turns network errors and bad
 * statuses into TarvikSkillImportError but lets a cancellation pass as it is. No state is kept
 * between calls; the reader supplies client and hosts.
 */
#include "TarvikUI/Skills/SkillImporter.hpp"

#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Url.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>

namespace TarvikSkillImporter {

namespace {

namespace github = tarvik::github;
namespace text = tarvik::text;
using tarvik::http::Header;

// The pieces of an address's path, escapes read back; nothing when an escape is broken.
std::optional<std::vector<std::string>> decodedPieces(const tarvik::Url& url)
{
    std::vector<std::string> pieces;
    // The path is split before the escapes are read, so a "%2F" ends up as a slash inside one
    // piece instead of making two.
    for (std::string_view piece : text::splitDroppingEmpty(url.path(), '/')) {
        std::optional<std::string> decoded = tarvik::percentDecoded(piece);
        if (!decoded)
            return std::nullopt;
        pieces.push_back(std::move(*decoded));
    }
    return pieces;
}

std::vector<std::string> stringPieces(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    for (std::string_view piece : text::splitDroppingEmpty(text, separator))
        pieces.emplace_back(piece);
    return pieces;
}

// The query and fragment of an address as written, from the first "?" or "#" after its host.
std::string queryAndFragment(const tarvik::Url& url)
{
    const std::string& whole = url.text();
    const std::size_t afterScheme = whole.find("://");
    const std::size_t from = whole.find_first_of("?#", afterScheme == std::string::npos ? 0 : afterScheme + 3);
    return from == std::string::npos ? std::string() : whole.substr(from);
}

std::vector<Header> requestHeaders()
{
    return {{"User-Agent", "TarvikApp-skill-import"}, {"Accept", "application/vnd.github+json"}};
}

// Names the host that did not answer, so that a person offline, or behind a filter that lets only
// some hosts through, knows which one to look at.
TarvikSkillImportError mapNetwork(const tarvik::http::Error& error, const std::string& url)
{
    const auto parsed = tarvik::Url::parse(url);
    const std::string host = parsed ? parsed->host() : std::string();
    // The first two cases need a host to name; when the address gave none, control falls to the
    // next, more general sentence and ends at the offline one.
    switch (error.kind) {
    case tarvik::http::Error::Kind::hostNotFound:
        if (!host.empty())
            return TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.host.notfound", {host}));
        [[fallthrough]];
    case tarvik::http::Error::Kind::cannotConnect:
        if (!host.empty())
            return TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.host.unreachable", {host}));
        [[fallthrough]];
    case tarvik::http::Error::Kind::networkUnreachable:
        return TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.offline"));
    default: return TarvikSkillImportError::notReachable(error.what());
    }
}

// The body of a 2xx answer; any other answer fails with its status, a spent allowance with the
// sentence every GitHub reader uses.
std::string get(const std::string& url, const Reader& reader, std::stop_token stop)
{
    tarvik::http::Response response;
    try {
        response = github::get(*reader.client, url, requestHeaders(), std::chrono::seconds(25), stop);
    } catch (const tarvik::http::Error& error) {
        // A stop request must reach the caller as the cancelled http::Error; if it were mapped, it
        // would be shown as a network failure and discoverSkillFiles() would go on to the next
        // branch.
        if (error.kind == tarvik::http::Error::Kind::cancelled)
            throw;
        throw mapNetwork(error, url);
    }
    // Tested before the status, because discoverSkillFiles() recognises a spent allowance by this
    // exact sentence.
    if (github::isRateLimit(response))
        throw TarvikSkillImportError::notReachable(std::string(github::rateLimitSentence));
    if (response.status < 200 || response.status > 299)
        throw TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.status", {response.status}));
    return std::move(response.body);
}

TarvikSkillImport fetchRaw(const std::string& url, const Reader& reader, std::stop_token stop)
{
    const std::string body = get(url, reader, stop);
    if (!text::isValidUtf8(body))
        throw TarvikSkillImportError::emptyBody();
    // A web page in place of a raw file is reported as a bad address; parse() would otherwise take
    // its markup for instructions.
    if (text::trimmingWhitespaceAndNewlines(body).starts_with("<!DOCTYPE") || body.find("<html") != std::string::npos)
        throw TarvikSkillImportError::badURL();
    return parse(body, url);
}

std::vector<std::string> discoverSkillFiles(const Repository& repository, const Reader& reader, std::stop_token stop)
{
    // The order sets which branch wins. "HEAD" gives "main", "master", "HEAD"; "dev" gives "dev",
    // "master", "dev", and the loop below drops the second "dev" so that no tree is asked for
    // twice.
    std::vector<std::string> candidates{repository.ref == "HEAD" ? "main" : repository.ref, "master", repository.ref};
    std::vector<std::string> unique;
    for (std::string& candidate : candidates)
        if (std::ranges::find(unique, candidate) == unique.end())
            unique.push_back(std::move(candidate));

    // Keeps the latest failure while other branches are tried. It is thrown only if none yields a
    // skill file, so a missing "main" does no harm when "master" has files; an empty result means
    // that no failure was recorded.
    std::optional<TarvikSkillImportError> failure;
    for (const std::string& candidate : unique) {
        const std::optional<std::string> treeURL = github::treeURL(reader.hosts.api, repository.owner, repository.repo,
                                                                   candidate);
        if (!treeURL)
            throw TarvikSkillImportError::badURL();
        std::string body;
        try {
            body = get(*treeURL, reader, stop);
        } catch (const TarvikSkillImportError& error) {
            if (error.message == github::rateLimitSentence)
                throw;
            failure = error;
            continue;
        }
        if (!tarvik::json::parseOrNothing(body)) {
            failure = TarvikSkillImportError::notReachable("The answer from GitHub is not JSON.");
            continue;
        }
        const std::optional<github::Tree> tree = github::readTree(body);
        if (!tree)
            continue;
        // A cut-short listing may miss skill files, so nothing read from it can be called complete.
        if (tree->truncated)
            throw TarvikSkillImportError::notReachable(TarvikL10n::s("skills.import.error.truncated"));
        std::vector<std::string> files;
        for (const github::TreeEntry& entry : tree->entries) {
            // The whole last path piece must match, in any letter case: "pdf/Skill.md" counts,
            // "docs/my-skill.md" does not.
            const std::vector<std::string_view> pieces = text::splitDroppingEmpty(entry.path, '/');
            if (entry.type != "blob" || pieces.empty() || text::lowercased(pieces.back()) != "skill.md")
                continue;
            // Built with `candidate`, the branch just listed, not with `repository.ref`, since
            // that is where the path was found.
            if (std::optional<std::string> url = github::fileURL(
                    reader.hosts.raw, {repository.owner, repository.repo, candidate}, entry.path))
                files.push_back(std::move(*url));
        }
        if (!files.empty())
            return files;
    }
    if (failure)
        throw *failure;
    return {};
}

// Lines of a text without the empty ones.
std::vector<std::string_view> filledLines(std::string_view text)
{
    std::vector<std::string_view> kept;
    for (std::string_view line : text::lines(text))
        if (!line.empty())
            kept.push_back(line);
    return kept;
}

// The name a file without one takes from where it lies: its folder, or its own name without the
// extension when the folder is "skills" or there is none.
std::string nameFromAddress(const std::string& source)
{
    const std::optional<tarvik::Url> url = tarvik::Url::parse(source);
    if (!url)
        return {};
    // A broken escape does not cost the file its name; the pieces are then taken as written.
    const std::vector<std::string> pieces = decodedPieces(*url).value_or(stringPieces(url->path(), '/'));
    if (pieces.empty())
        return {};
    // A path ending in "skills/pdf/SKILL.md" gives "pdf", one ending in "skills/review.md" gives
    // "review".
    const std::string folder = pieces.size() >= 2 ? pieces[pieces.size() - 2] : std::string();
    if (!folder.empty() && folder != "skills")
        return folder;
    const std::string& file = pieces.back();
    const std::size_t dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

} // namespace

std::vector<TarvikSkillImport> fetchAll(std::string_view pasted, const Reader& reader, std::stop_token stop)
{
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(pasted);
    if (trimmed.empty())
        throw TarvikSkillImportError::badURL();
    // The repository test has to come first: normalizeFile() accepts any web address that parses,
    // so a repository link would be fetched as a page.
    if (const std::optional<Repository> repository = githubRepo(trimmed)) {
        const std::vector<std::string> files = discoverSkillFiles(*repository, reader, stop);
        if (files.empty())
            throw TarvikSkillImportError::noSkillsInRepo();
        std::vector<TarvikSkillImport> imports;
        // Files are read one after another, and the first that fails to load or parse ends the
        // whole import; no partial list is returned.
        for (const std::string& file : files)
            imports.push_back(fetchRaw(file, reader, stop));
        return imports;
    }
    const std::optional<std::string> file = normalizeFile(trimmed, reader.hosts);
    if (!file)
        throw TarvikSkillImportError::badURL();
    return {fetchRaw(*file, reader, stop)};
}

TarvikSkillImport fetch(std::string_view pasted, const Reader& reader, std::stop_token stop)
{
    std::vector<TarvikSkillImport> imports = fetchAll(pasted, reader, stop);
    if (imports.empty())
        throw TarvikSkillImportError::emptyBody();
    return std::move(imports.front());
}

std::optional<Repository> githubRepo(std::string_view pasted)
{
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(pasted);
    const std::optional<tarvik::Url> url = tarvik::Url::parse(trimmed);
    if (url && github::isWebHost(url->host())) {
        std::optional<std::vector<std::string>> pieces = decodedPieces(*url);
        if (!pieces || pieces->size() < 2)
            return std::nullopt;
        // Edits the piece in place, so a path of "owner/tool.git" yields the repository "tool"
        // below.
        std::string& last = pieces->back();
        if (last.ends_with(".git"))
            last.resize(last.size() - 4);
        // These mark a link to a single file, which is left to normalizeFile().
        if (std::ranges::find(*pieces, "blob") != pieces->end() || text::lowercased(pieces->back()).ends_with(".md"))
            return std::nullopt;
        std::string ref = "HEAD";
        const auto tree = std::ranges::find(*pieces, "tree");
        // A path of "owner/tool/tree/dev/skills" gives the ref "dev". The folder after it is not
        // part of Repository, so discovery covers the whole tree.
        if (tree != pieces->end() && tree + 1 != pieces->end())
            ref = *(tree + 1);
        // Owner and repository become path pieces of later addresses, where a dot segment would
        // point to another place.
        if (github::isDotSegment((*pieces)[0]) || github::isDotSegment((*pieces)[1]))
            return std::nullopt;
        return Repository{(*pieces)[0], (*pieces)[1], ref};
    }
    const std::vector<std::string> pieces = stringPieces(trimmed, '/');
    // The ban on dots keeps text such as "docs/skill.md", or a bare host with one page, from being
    // read as owner and repository.
    if (pieces.size() != 2 ||
        std::ranges::any_of(pieces, [](const std::string& piece) { return piece.find('.') != std::string::npos; }))
        return std::nullopt;
    return Repository{pieces[0], pieces[1], "HEAD"};
}

std::optional<std::string> normalizeFile(std::string_view pasted, const github::Hosts& hosts)
{
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(pasted);
    if (trimmed.empty())
        return std::nullopt;
    if (trimmed.starts_with("http://") || trimmed.starts_with("https://")) {
        const std::optional<tarvik::Url> url = tarvik::Url::parse(trimmed);
        if (!url)
            return std::nullopt;
        if (github::isWebHost(url->host())) {
            std::vector<std::string> pieces = stringPieces(url->path(), '/');
            const auto blob = std::ranges::find(pieces, "blob");
            // Dropping "blob" turns the page path into the raw one: "/o/r/blob/main/a/SKILL.md"
            // becomes "/o/r/main/a/SKILL.md". A "blob" at the very end has nothing after it and
            // leaves the address as it is.
            if (blob != pieces.end() && blob + 1 != pieces.end()) {
                pieces.erase(blob);
                // The pieces keep the escapes they were written with.
                return hosts.raw + "/" + text::joined(pieces, "/") + queryAndFragment(*url);
            }
        }
        return url->text();
    }
    const std::vector<std::string_view> pieces = text::splitDroppingEmpty(trimmed, '/');
    if (pieces.size() <= 2)
        return std::nullopt;
    std::vector<std::string> rest(pieces.begin() + 2, pieces.end());
    return github::fileURL(hosts.raw, {pieces[0], pieces[1], "HEAD"}, text::joined(rest, "/"));
}

std::optional<std::string> normalize(std::string_view pasted, const github::Hosts& hosts)
{
    // A repository stands for no single file, so its link is returned as parsed; a short form
    // gives nothing if it does not parse as an address.
    if (githubRepo(pasted)) {
        const std::optional<tarvik::Url> url = tarvik::Url::parse(text::trimmingWhitespaceAndNewlines(pasted));
        return url ? std::optional(url->text()) : std::nullopt;
    }
    return normalizeFile(pasted, hosts);
}

TarvikSkillImport parse(std::string_view file, const std::string& source)
{
    std::string name;
    std::string description;
    std::string_view body = file;
    if (file.starts_with("---")) {
        const std::string_view afterOpening = file.substr(3);
        // In "---\nname: PDF\n---\nDo it" the match is at 10 behind the opening dashes, so the
        // header is "\nname: PDF" and the body starts at 14, past the line break and three dashes.
        // Without a closing line the whole file, opening dashes included, is the body.
        const std::size_t closing = afterOpening.find("\n---");
        if (closing != std::string_view::npos) {
            const std::string_view header = afterOpening.substr(0, closing);
            body = afterOpening.substr(closing + 4);
            for (std::string_view line : filledLines(header)) {
                // The first colon splits the line, so the value may hold more of them:
                // "description: Use: now" gives "Use: now". A repeated key overwrites the earlier
                // value.
                const std::size_t colon = line.find(':');
                if (colon == std::string_view::npos)
                    continue;
                const std::string key = text::lowercased(text::trimmingWhitespace(line.substr(0, colon)));
                std::string value = text::trimmingWhitespace(line.substr(colon + 1));
                // The length test stops a lone quote from counting as both ends of a pair.
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                if (key == "name")
                    name = std::move(value);
                else if (key == "description")
                    description = std::move(value);
            }
        }
    }
    const std::string instructions = text::trimmingWhitespaceAndNewlines(body);
    if (instructions.empty())
        throw TarvikSkillImportError::emptyBody();
    const std::vector<std::string_view> lines = filledLines(instructions);
    // Only a first-level heading counts, since "## " does not start with "# ". The name must be
    // settled before the description, which falls back to it.
    if (name.empty()) {
        const auto heading = std::ranges::find_if(lines, [](std::string_view line) { return line.starts_with("# "); });
        name = heading != lines.end() ? text::trimmingWhitespace(heading->substr(2)) : nameFromAddress(source);
    }
    if (description.empty()) {
        const auto line = std::ranges::find_if(lines, [](std::string_view candidate) {
            return !candidate.starts_with('#') && !text::trimmingWhitespace(candidate).empty();
        });
        description = line != lines.end() ? text::trimmingWhitespace(*line) : name;
    }
    return {name, slug(name), description, instructions, source};
}

std::string slug(std::string_view name)
{
    std::string command;
    bool afterCopied = false;
    const std::string lowered = text::lowercased(name);
    // Going by graphemes copies a character of several bytes whole. `afterCopied` lets a "-" in
    // only directly after a copied character, so " C++ & Rust 2!" builds "c-rust-2-" and the loop
    // below cuts it to "c-rust-2".
    for (std::string_view character : text::graphemes(lowered)) {
        if (text::isLetter(character) || text::isNumber(character)) {
            command += character;
            afterCopied = true;
        } else if (afterCopied) {
            command += '-';
            afterCopied = false;
        }
    }
    while (command.ends_with('-'))
        command.pop_back();
    return command.empty() ? "skill" : command;
}

} // namespace TarvikSkillImporter

// `m_description` is declared after `kind` and `message`, so both are set when
// localizedDescription() reads them. Keeping the sentence in a member lets what() return a pointer
// that stays valid while the error object lives.
TarvikSkillImportError::TarvikSkillImportError(Kind kind, std::string message)
    : kind(kind), message(std::move(message)), m_description(localizedDescription())
{}

std::string TarvikSkillImportError::localizedDescription() const
{
    switch (kind) {
    case Kind::notReachable: return message;
    case Kind::badURL: return TarvikL10n::s("skills.import.error.url");
    case Kind::emptyBody: return TarvikL10n::s("skills.import.error.empty");
    case Kind::noSkillsInRepo: return TarvikL10n::s("skills.import.error.norepo");
    }
    return message;
}
