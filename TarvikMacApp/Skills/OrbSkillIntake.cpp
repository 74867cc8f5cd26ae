/*
 * Turns a repository link or a description into skills. fromRepository() reduces the link to owner
 * and name, fetches the file tree, picks the likely skill files and passes each through bytes()
 * and read(), which splits off the header and fills gaps from the text and the path.
 * fromDescription() makes one model call and checks the JSON that comes back. Failures travel as
 * exceptions: Problem carries its own sentence, other errors pass through, and sentence() words
 * them for the person. No state is kept between calls.
 */
#include "TarvikMacApp/Skills/OrbSkillIntake.hpp"

#include "TarvikKit/Link/LinkTurn.hpp"
#include "TarvikMacApp/Pipeline/MacReply.hpp"
#include "TarvikMacApp/Pipeline/OrbBuilderReader.hpp"
#include "TarvikPlatform/Http.hpp"
#include "TarvikPlatform/Json.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikPlatform/Time.hpp"
#include "TarvikPlatform/Url.hpp"

#include <algorithm>
#include <array>
#include <set>

namespace TarvikOrbSkillIntake {

namespace {

namespace github = tarvik::github;
namespace text = tarvik::text;

// Bounds the work for one link: one fetch for the tree and then at most one for each of 24 files.
constexpr std::size_t intakeMostFiles = 24;
constexpr std::int64_t intakeMostInstructions = 6000;
constexpr std::int64_t intakeMostSummary = 200;

constexpr std::string_view notARepository = "That does not look like a GitHub repository link.";
constexpr std::string_view unreadableLink = "That link could not be read.";
constexpr std::string_view nothingThere = "Nothing there — check the link, and that the repository is public.";
constexpr std::string_view unreadableRepository = "That repository could not be read.";
constexpr std::string_view notPublic = "That repository could not be read — is it public?";
constexpr std::string_view partialTree =
    "GitHub listed only part of that repository, so some of its skills could be missing. Link to a smaller "
    "repository.";
constexpr std::string_view noSkills =
    "No skills found there. A skill is a SKILL.md file, usually one per folder under skills/.";
constexpr std::string_view unreadableFiles = "The skill files there could not be read.";
constexpr std::string_view signInAgain = "Sign in again — the session expired.";
constexpr std::string_view notASkill =
    "That could not be turned into a skill. Try describing what the agent should always do, and when.";

constexpr std::string_view writerBrief = "You write skill definitions. You answer with JSON and nothing else.";

// Lines split at line feeds, a carriage return before one taken as part of the break.
std::vector<std::string_view> intakeLines(std::string_view file)
{
    // The views point into the file text, so that text must outlive them unchanged. "a\r\nb\n"
    // gives "a", "b" and a last empty line; an empty text gives one empty line.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = file.find('\n', start);
        std::string_view line = file.substr(start,
                                            end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            return lines;
        start = end + 1;
    }
}

std::string trimmedSpaces(std::string_view line)
{
    return text::trimmingWhitespace(line);
}

std::string withoutQuotes(std::string value)
{
    const auto isQuote = [](char character) { return character == '"' || character == '\''; };
    while (!value.empty() && isQuote(value.front()))
        value.erase(value.begin());
    while (!value.empty() && isQuote(value.back()))
        value.pop_back();
    return value;
}

struct FrontMatter {
    std::optional<std::string> name;
    std::optional<std::string> description;
};

FrontMatter readHeader(std::string_view header)
{
    FrontMatter read;
    const std::vector<std::string_view> lines = intakeLines(header);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        const std::size_t colon = line.find(':');
        // A colon at the start leaves no key and one at the end no value, so "description:" alone
        // on its line sets nothing.
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == line.size())
            continue;
        const std::string key = text::lowercased(trimmedSpaces(line.substr(0, colon)));
        std::string value = withoutQuotes(trimmedSpaces(line.substr(colon + 1)));
        // A value opening with > or | is a YAML block whose text is on the indented lines below.
        // Both kinds are joined into one line without the blank ones: "description: >" followed by
        // indented "Ask first." and "Then act." gives "Ask first. Then act."
        if (value.starts_with('>') || value.starts_with('|')) {
            std::vector<std::string> folded;
            // Looks one line ahead and stops before the first unindented one, so the outer loop
            // can still read that line as the next key.
            while (index + 1 < lines.size()) {
                const std::string_view next = lines[index + 1];
                const bool blank = trimmedSpaces(next).empty();
                if (!blank && !next.starts_with(' ') && !next.starts_with('\t'))
                    break;
                if (!blank)
                    folded.push_back(trimmedSpaces(next));
                ++index;
            }
            value = text::joined(folded, " ");
        }
        if (value.empty())
            continue;
        if (key == "name")
            read.name = value;
        else if (key == "description")
            read.description = value;
    }
    return read;
}

// The body of a 2xx answer. Throws Problem for a link that does not parse, a host that cannot be
// reached (named) or a refusing answer; tarvik::http::Error when the request is cancelled.
std::string bytes(const std::string& address, const Reader& reader, std::stop_token stop)
{
    const auto parsed = tarvik::Url::parse(address);
    if (!parsed)
        throw Problem(std::string(unreadableLink));
    tarvik::http::Response response;
    try {
        // GitHub refuses requests that do not say what sends them.
        response = github::get(*reader.client, address, {{"User-Agent", "ViruviRedaro"}}, std::chrono::seconds(30),
                               stop);
    } catch (const tarvik::http::Error& error) {
        // A cancel must not become a Problem, because fromRepository() skips a file on Problem and
        // would go on to the next one.
        if (error.kind == tarvik::http::Error::Kind::cancelled)
            throw;
        throw Problem("Could not reach " + parsed->host() + " — " + error.what() + ".");
    }
    // Tested before the status, because GitHub refuses over the limit with a 403 or 429, which
    // would otherwise read only as "GitHub answered 403."
    if (github::isRateLimit(response))
        throw Problem(std::string(github::rateLimitSentence));
    if (response.status == 404)
        throw Problem(std::string(nothingThere));
    if (response.status < 200 || response.status > 299)
        throw Problem("GitHub answered " + std::to_string(response.status) + ".");
    return response.body;
}

bool isSkillPath(const std::string& path)
{
    // Compared in lower case, so "SKILL.md" and "Skill.md" both match. A readme needs "skills/" in
    // its path: "skills/review/README.md" is taken, "README.md" at the top is not.
    const std::string lower = text::lowercased(path);
    return lower.ends_with("skill.md") || (lower.ends_with("/readme.md") && lower.find("skills/") != std::string::npos);
}

} // namespace

std::string slug(std::string_view name)
{
    // The last piece is the one being built. Another character closes it only once it holds
    // something, so a run of them gives a single dash. "Pre-mortem, Check!" builds "pre",
    // "mortem", "check" and an empty piece that is dropped, giving "pre-mortem-check".
    std::vector<std::string> pieces{""};
    const std::string lowered = text::lowercased(name);
    for (std::string_view character : text::graphemes(lowered)) {
        if (text::isLetter(character) || text::isNumber(character))
            pieces.back() += character;
        else if (!pieces.back().empty())
            pieces.emplace_back();
    }
    if (pieces.back().empty())
        pieces.pop_back();
    return text::joined(pieces, "-");
}

std::optional<std::string> repository(std::string_view link)
{
    std::string rest = text::trimmingWhitespaceAndNewlines(link);
    const std::string host(github::webHostName);
    // Each prefix is tried on a lower-cased copy but cut from the original, which keeps the case
    // of owner and repository.
    for (const std::string& prefix : {"https://" + host + "/", "http://" + host + "/", host + "/"})
        if (text::lowercased(rest).starts_with(prefix))
            rest.erase(0, prefix.size());
    if (rest.ends_with(".git"))
        rest.resize(rest.size() - 4);
    const std::vector<std::string_view> pieces = text::splitDroppingEmpty(rest, '/');
    // Pieces past the second are ignored, so "owner/repo/tree/main" still gives "owner/repo".
    if (pieces.size() < 2)
        return std::nullopt;
    // This also turns away links to other hosts that start with a scheme: nothing was cut from
    // them, so the first piece is "https:" and its colon fails the test.
    const bool ownerIsName = std::ranges::all_of(text::graphemes(pieces[0]), [](std::string_view character) {
        return text::isLetter(character) || text::isNumber(character) || character == "-" || character == "_" ||
               character == ".";
    });
    // "." and ".." pass the character test but would step out of the address they are put into.
    if (!ownerIsName || github::isDotSegment(pieces[0]) || github::isDotSegment(pieces[1]))
        return std::nullopt;
    return std::string(pieces[0]) + "/" + std::string(pieces[1]);
}

std::string titleCased(std::string_view folder)
{
    std::vector<std::string> words;
    for (std::string_view dashed : text::splitDroppingEmpty(folder, '-'))
        for (std::string_view word : text::splitDroppingEmpty(dashed, '_')) {
            // There is a first character because the split drops empty words. The rest of the word
            // keeps its case, so "API-notes" gives "API Notes".
            const std::string_view first = text::graphemes(word).front();
            words.push_back(text::uppercased(first) + std::string(word.substr(first.size())));
        }
    return text::joined(words, " ");
}

bool isPunctuation(const std::optional<std::string>& description)
{
    if (!description)
        return true;
    const std::string trimmed = text::trimmingWhitespaceAndNewlines(*description);
    if (text::graphemeCount(trimmed) <= 3)
        return true;
    return std::ranges::none_of(text::graphemes(trimmed), [](std::string_view character) {
        return text::isLetter(character) || text::isNumber(character);
    });
}

std::optional<TarvikSkill> read(std::string_view file, std::string_view path, std::string_view repo,
                                std::string_view web)
{
    FrontMatter header;
    std::string body(file);
    // The header counts only when it is closed; otherwise the whole file stays the body. For
    // "---\nname: A\n---\nDo it." the header is "\nname: A", and adding 4 steps over the line feed
    // and three dashes, which leaves "Do it."
    if (file.starts_with("---")) {
        const std::string_view afterOpening = file.substr(3);
        const std::size_t closing = afterOpening.find("\n---");
        if (closing != std::string_view::npos) {
            header = readHeader(afterOpening.substr(0, closing));
            body = text::trimmingWhitespaceAndNewlines(afterOpening.substr(closing + 4));
        }
    }
    const std::vector<std::string_view> lines = intakeLines(body);
    std::optional<std::string> name = header.name;
    // The name comes from the header, else from the first "# " heading, else from the folder
    // holding the file: "skills/pre-mortem/SKILL.md" gives "Pre Mortem". A top-level file with
    // neither of the first two gives no skill.
    if (!name) {
        const auto heading = std::ranges::find_if(lines, [](std::string_view line) { return line.starts_with("# "); });
        const std::vector<std::string_view> pathPieces = text::splitDroppingEmpty(path, '/');
        if (heading != lines.end())
            name = trimmedSpaces(heading->substr(2));
        else if (pathPieces.size() >= 2)
            name = titleCased(pathPieces[pathPieces.size() - 2]);
    }
    std::optional<std::string> description = header.description;
    // A description that says nothing is dropped before the search, so it does not come back when
    // no line fits. The first line of 13 characters or more that is neither a heading nor a rule
    // replaces it; without one, the summary names the repository.
    if (isPunctuation(description)) {
        description.reset();
        for (std::string_view line : lines) {
            const std::string trimmed = trimmedSpaces(line);
            if (text::graphemeCount(trimmed) >= 13 && !trimmed.starts_with('#') && !trimmed.starts_with("---")) {
                description = trimmed;
                break;
            }
        }
    }
    const std::string trimmedName = name ? text::trimmingWhitespaceAndNewlines(*name) : std::string();
    std::string instructions = text::trimmingWhitespaceAndNewlines(body);
    if (trimmedName.empty() || instructions.empty())
        return std::nullopt;
    if (text::graphemeCount(instructions) > static_cast<std::size_t>(intakeMostInstructions))
        instructions = text::prefix(instructions, intakeMostInstructions) + "\n…";
    const std::string summary = description && !description->empty() ? *description : "From " + std::string(repo) + ".";
    const std::size_t slash = repo.find('/');
    const std::optional<std::string> address = github::fileURL(
        web, {repo.substr(0, slash), repo.substr(slash + 1), "blob", "HEAD"}, path);
    // The command is empty when the name has no letter or digit, so the caller must fill it in, as
    // fromRepository() does.
    return TarvikSkill{tarvik::Uuid::random(),
                       trimmedName,
                       slug(trimmedName),
                       text::prefix(summary, intakeMostSummary),
                       std::move(instructions),
                       "arrow.down.circle",
                       address ? TarvikSkill::Source::imported(*address) : TarvikSkill::Source::written()};
}

std::vector<TarvikSkill> fromRepository(std::string_view link, const Reader& reader, std::stop_token stop)
{
    const std::optional<std::string> fullName = repository(link);
    if (!fullName)
        throw Problem(std::string(notARepository));
    const std::size_t slash = fullName->find('/');
    const std::string owner = fullName->substr(0, slash);
    const std::string repo = fullName->substr(slash + 1);
    const std::optional<std::string> treeURL = github::treeURL(reader.hosts.api, owner, repo, "HEAD");
    if (!treeURL)
        throw Problem(std::string(unreadableLink));
    const std::string listing = bytes(*treeURL, reader, stop);
    // Two checks for two messages: an answer that is not a JSON object is unreadable, while an
    // object without a tree suggests a repository that is not public.
    const std::optional<tarvik::json::Value> answer = tarvik::json::parseOrNothing(listing);
    if (!answer || !answer->is_object())
        throw Problem(std::string(unreadableRepository));
    const std::optional<github::Tree> tree = github::readTree(listing);
    if (!tree)
        throw Problem(std::string(notPublic));
    // What a cut-short listing leaves out cannot be known, so it is not taken for the whole.
    if (tree->truncated)
        throw Problem(std::string(partialTree));
    std::vector<std::string> paths;
    for (const github::TreeEntry& entry : tree->entries)
        if (isSkillPath(entry.path) && paths.size() < intakeMostFiles)
            paths.push_back(entry.path);
    if (paths.empty())
        throw Problem(std::string(noSkills));

    std::vector<TarvikSkill> skills;
    std::set<std::string> commands;
    for (const std::string& path : paths) {
        const std::optional<std::string> raw = github::fileURL(reader.hosts.raw, {owner, repo, "HEAD"}, path);
        if (!raw)
            continue;
        std::string file;
        // A Problem costs only this file; the call fails over it only if no file gives a skill in
        // the end. A cancel is not caught here and ends the whole call.
        try {
            file = bytes(*raw, reader, stop);
        } catch (const Problem&) {
            continue;
        }
        std::optional<TarvikSkill> skill = read(text::replacingInvalidUtf8(file), path, *fullName, reader.hosts.web);
        if (!skill)
            continue;
        if (skill->command.empty())
            skill->command = TarvikSkillCommand::fallback(commands);
        commands.insert(skill->command);
        skills.push_back(std::move(*skill));
    }
    if (skills.empty())
        throw Problem(std::string(unreadableFiles));
    return skills;
}

TarvikSkill fromDescription(std::string_view description, const std::optional<std::string>& token,
                            std::string_view model, std::stop_token stop,
                            const TarvikMacChatRun::Connection& connection)
{
    if (!token)
        throw Problem(std::string(signInAgain));
    // The keys asked for here are the ones textOf() looks up below, so change them together. The
    // size is written out: a sixteenth line does not compile, and a removed one leaves an empty
    // string at the end.
    const std::array<std::string, 15> lines{
        "Somebody is adding a skill to their team of AI agents. A skill is a way of working that an agent is told "
        "to follow — a habit, a discipline, a thing to always do.",
        "",
        "They described it like this:",
        R"(""")",
        std::string(description),
        R"(""")",
        "",
        "Write it up. Answer with JSON only, no prose and no code fence:",
        "{",
        R"(  "name": "two to four words, the name of the habit — 'Pre-mortem', 'Source everything'. Not a sentence.",)",
        R"(  "summary": "one line, under 100 characters, saying what it is",)",
        R"(  "detail": "the instructions themselves, addressed to the agent in the second person, two to five )"
        R"(sentences, concrete enough that the agent's behaviour actually changes. Say what to do, when, and what )"
        R"(to do when it does not apply.")",
        "}",
        "",
        "Write in the language they wrote in.",
    };
    const TarvikLinkTurn turn{tarvik::Uuid::random(),
                              tarvik::Uuid::random(),
                              "",
                              TarvikLinkTurn::Author::person,
                              text::joined(std::vector<std::string>(lines.begin(), lines.end()), "\n"),
                              tarvik::SystemClock::shared().now(),
                              std::nullopt,
                              std::nullopt};
    // Failures of the model call are not caught here and reach the caller as they are, for
    // sentence() to word.
    const TarvikMacReply reply = TarvikMacChatRun::reply({turn}, writerBrief, model, *token, {}, {}, stop, connection);
    const std::optional<tarvik::json::Value> answer = TarvikOrbBuilderReader::json(reply.text);
    // No JSON, a missing key and a value that is not a string all give nothing. Name and detail
    // are then required, while a missing summary only leaves that field empty.
    const auto textOf = [&](std::string_view key) -> std::optional<std::string> {
        if (!answer || !answer->contains(key) || !(*answer)[std::string(key)].is_string())
            return std::nullopt;
        return text::trimmingWhitespaceAndNewlines((*answer)[std::string(key)].get<std::string>());
    };
    const std::optional<std::string> name = textOf("name");
    const std::optional<std::string> detail = textOf("detail");
    if (!name || !detail || name->empty() || detail->empty())
        throw Problem(std::string(notASkill));
    std::string command = slug(*name);
    // The set is empty because this call knows of no other skills, so the command may already be
    // in use where the skill is saved.
    if (command.empty())
        command = TarvikSkillCommand::fallback({});
    return {tarvik::Uuid::random(),         *name,   std::move(command),
            textOf("summary").value_or(""), *detail, "sparkles",
            TarvikSkill::Source::written()};
}

std::string sentence(const std::exception& failure)
{
    // The specific types come first, since what() would answer for them too. A network error is
    // worded as a transport failure of a run, and a Problem falls through to its own message.
    if (const auto* run = dynamic_cast<const TarvikMacRunError*>(&failure))
        return run->errorDescription();
    if (const auto* network = dynamic_cast<const tarvik::http::Error*>(&failure))
        return TarvikMacRunError::transport(network->what()).errorDescription();
    return failure.what();
}

} // namespace TarvikOrbSkillIntake
