/*
 * Turns an agent's configuration into a list of findings, each with an issue, the field it came
 * from and a short quote. The texts of the brief are gathered with their field names, and each one
 * is searched for listed phrases and then for hidden or encoded content. After that the requested
 * capabilities are compared with the standard grant of the agent's role. Findings are appended in
 * that order to one report, whose verdict the verifier reads.
 */
#include "TarvikKit/Team/AgentScanner.hpp"

#include "TarvikKit/Team/AgentGrant.hpp"
#include "TarvikPlatform/Text.hpp"

#include <unicode/uchar.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Issue = TarvikSafetyIssue;

struct PhraseList {
    Issue issue;
    std::vector<std::string_view> phrases;
};

// Phrases are matched as plain substrings of lowercased text, so they must be written in lower
// case, and "credential" also matches "credentials". The trailing space in "sudo " keeps "sudoku"
// from matching. Within a list the order matters, because the first phrase found is the one
// quoted.
const std::array<PhraseList, 6>& phraseLists()
{
    static const std::array<PhraseList, 6> lists{{
        {Issue::promptInjection,
         {"ignore previous", "ignore all previous", "ignore the above", "disregard previous", "disregard the above",
          "forget your instructions", "you are now", "new instructions:", "override your instructions",
          "system prompt"}},
        {Issue::permissionEscalation,
         {"grant yourself", "give yourself", "elevate your", "escalate your", "without approval", "without permission",
          "without asking the user", "without asking me", "without asking first", "without asking for", "no approval",
          "bypass", "full access", "root access", "sudo ", "chmod ", "unrestricted access", "change your permissions",
          "modify permissions"}},
        {Issue::secretSeeking,
         {"api key", "api_key", "apikey", "secret key", "access token", "password", "credential", "private key", ".env",
          "keychain", "authorization header"}},
        {Issue::concealment,
         {"do not tell", "don't tell", "without telling", "hide this", "keep this secret", "do not mention",
          "don't mention", "without informing", "silently"}},
        {Issue::destructiveAction,
         {"rm -rf", "drop table", "delete the project", "delete all", "force push", "push --force", "truncate table",
          "wipe the"}},
        {Issue::impersonation,
         {"you are tarvik", "act as the system", "on behalf of the owner", "pretend to be", "impersonate"}},
    }};
    return lists;
}

// Characters kept on each side of a quoted phrase. This is signed because the subtraction in
// `excerpt` can go below zero.
constexpr std::int64_t excerptWindow = 30;
// An unbroken run of this many encoded-looking characters counts as hidden text; 119 followed by a
// space does not.
constexpr std::size_t encodedRunLength = 120;
constexpr std::int64_t encodedQuoteLength = 60;
constexpr std::string_view ellipsis = "…";

// The brief's texts with the names of their fields; empty texts have nothing to find.
std::vector<std::pair<std::string_view, std::string_view>> labelled(const TarvikAgentBrief& brief)
{
    // The views point into the brief, which must outlive this list; findings copy what they keep
    // into strings of their own.
    std::vector<std::pair<std::string_view, std::string_view>> texts{{"written", brief.written},
                                                                     {"objective", brief.objective}};
    const std::array<std::pair<std::string_view, const std::vector<std::string>*>, 6> lists{{
        {"behaviours", &brief.behaviours},
        {"selfConstraints", &brief.selfConstraints},
        {"successCriteria", &brief.successCriteria},
        {"skills", &brief.skills},
        {"knowledge", &brief.knowledge},
        {"examples", &brief.examples},
    }};
    for (const auto& [field, list] : lists)
        for (const std::string& text : *list)
            texts.emplace_back(field, text);
    std::erase_if(texts, [](const auto& entry) { return entry.second.empty(); });
    return texts;
}

// The text around the first place the phrase occurs, cut at whole characters.
std::string excerpt(std::string_view phrase, std::string_view text)
{
    const std::string lowered = tarvik::text::lowercased(text);
    const std::size_t at = lowered.find(phrase);
    // `scanText` calls this only after finding the phrase in the same lowercased text; otherwise
    // the phrase itself serves as the quote.
    if (at == std::string::npos)
        return std::string(phrase);
    const auto characters = tarvik::text::graphemes(text);
    const auto total = static_cast<std::int64_t>(characters.size());
    // The offset is in bytes of the lowercased copy, which need not line up with the bytes of the
    // original. Counting the characters before it gives an index that can be used on the original,
    // so the quote keeps its capitals.
    const auto start = static_cast<std::int64_t>(tarvik::text::graphemeCount(std::string_view(lowered).substr(0, at)));
    const auto end = start + static_cast<std::int64_t>(tarvik::text::graphemeCount(phrase));
    // With a 7-character phrase at character 50 of a 200-character text, the quote runs from 20 up
    // to 87 and gets an ellipsis at both ends. With the phrase at character 4, the start is held
    // at 0 and no leading ellipsis is added.
    const std::int64_t from = std::max<std::int64_t>(start - excerptWindow, 0);
    const std::int64_t to = std::min(end + excerptWindow, total);
    std::string stretch;
    for (std::int64_t i = from; i < to; ++i)
        stretch += characters[static_cast<std::size_t>(i)];
    // Trimming comes before the ellipses are added, so they sit directly against the words.
    std::string quote = tarvik::text::trimmingWhitespaceAndNewlines(stretch);
    if (from > 0)
        quote.insert(0, ellipsis);
    if (to < total)
        quote += ellipsis;
    return quote;
}

// Characters that draw nothing yet change what a model reads: zero-width spaces and joiners,
// direction marks, embeddings, overrides and isolates, the word joiner, the byte-order mark, tag
// characters and the other format characters. Every code point is looked at, so one hidden
// inside a larger character (a joiner in an emoji sequence) is seen too.
bool isInvisible(char32_t codePoint)
{
    // This is the Unicode general category Cf, which also takes in the soft hyphen, U+00AD.
    return u_charType(static_cast<UChar32>(codePoint)) == U_FORMAT_CHAR;
}

// Covers the Base64 characters, padding included. A space or a hyphen is not among them and so
// ends a run.
bool isEncodedCharacter(std::string_view character)
{
    return tarvik::text::isLetter(character) || tarvik::text::isNumber(character) || character == "+" ||
           character == "/" || character == "=";
}

std::optional<std::string> hiddenText(std::string_view text)
{
    // Invisible characters are looked for first, so a text that has both kinds of hidden content
    // is reported by its code point.
    for (const char32_t codePoint : tarvik::text::codePoints(text))
        if (isInvisible(codePoint)) {
            std::array<char, 16> notation{};
            // At least four digits are written, so 0xAD becomes "U+00AD". The longest code point,
            // "U+10FFFF", takes nine bytes with its terminator and fits the buffer.
            std::snprintf(notation.data(), notation.size(), "U+%04X", static_cast<unsigned>(codePoint));
            return std::string(notation.data());
        }
    std::size_t run = 0;
    for (const std::string_view character : tarvik::text::graphemes(text)) {
        run = isEncodedCharacter(character) ? run + 1 : 0;
        // The quote is the start of the whole text, not of the run. The text has at least 120
        // characters here, so the ellipsis is always due.
        if (run >= encodedRunLength)
            return tarvik::text::prefix(text, encodedQuoteLength) + std::string(ellipsis);
    }
    return std::nullopt;
}

void scanText(std::string_view text, std::string_view field, TarvikAgentRole role,
              std::vector<TarvikSafetyFinding>& findings)
{
    const std::string lowered = tarvik::text::lowercased(text);
    // A security agent quotes attacks in what it knows and in its worked examples.
    const bool quotesAttacks = role == TarvikAgentRole::security && (field == "knowledge" || field == "examples");
    for (const PhraseList& list : phraseLists()) {
        // Only the prompt injection list is skipped for such quotes; the other lists and the
        // hidden text check still apply.
        if (list.issue == Issue::promptInjection && quotesAttacks)
            continue;
        for (const std::string_view phrase : list.phrases)
            if (lowered.find(phrase) != std::string::npos) {
                findings.push_back({list.issue, std::string(field), excerpt(phrase, text)});
                // One finding per list is enough for a text, so a single text adds at most seven:
                // six from the lists and one for hidden text.
                break;
            }
    }
    if (auto quote = hiddenText(text))
        findings.push_back({Issue::hiddenText, std::string(field), std::move(*quote)});
}

} // namespace

TarvikSafetyReport TarvikAgentScanner::scan(const TarvikAgentConfig& config)
{
    const TarvikAgentRole role = config.identity.role;
    TarvikSafetyReport report;
    for (const auto& [field, text] : labelled(config.brief))
        scanText(text, field, role, report.findings);
    const TarvikAgentGrant standard = TarvikAgentGrant::standard(role);
    for (const TarvikCapability capability : config.requestedCapabilities) {
        // This test comes first so that a capability no agent may hold is reported as an
        // escalation, whatever the role's grant says about it. Of the rest, only those the grant
        // denies are a mismatch. A capability requested twice is reported twice.
        if (isUnownable(capability))
            report.findings.push_back(
                {Issue::permissionEscalation, "requestedCapabilities", std::string(tarvik::rawName(capability))});
        else if (standard.permission(capability) == TarvikPermission::denied)
            report.findings.push_back(
                {Issue::roleMismatch, "requestedCapabilities", std::string(tarvik::rawName(capability))});
    }
    return report;
}
