#include "TarvikKit/Trust/SecretScanner.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <optional>

namespace TarvikSecretScanner {

const std::string_view removalMarker = "\u00ABremoved by Tarvik\u00BB";

} // namespace TarvikSecretScanner

namespace {

using tarvik::text::Regex;

struct Rule {
    std::string_view kind;
    Regex regex;
    // A rule that keeps what names the credential (a password's address, a secret key's id) has
    // three groups: what comes before the credential, the credential and what comes after.
    bool keepsContext = false;
};

// Well-known credential formats, tried in this order. A secret key is found by the key id before
// it, so it goes before the id does; the Anthropic prefix also starts with the OpenAI one, so it
// comes first.
const std::vector<Rule>& formatRules()
{
    static const std::vector<Rule> rules{
        {"AWS secret key",
         Regex("(AKIA[0-9A-Z]{16}\\b[^\\r\\n]{0,200}?)(?<![A-Za-z0-9/+])([A-Za-z0-9/+]{40})(?![A-Za-z0-9/+=])()"),
         true},
        {"AWS access key", Regex("AKIA[0-9A-Z]{16}")},
        {"GitHub token", Regex("gh[pousr]_[A-Za-z0-9]{20,}")},
        {"GitHub token", Regex("github_pat_[A-Za-z0-9_]{20,}")},
        {"Anthropic key", Regex("sk-ant-[A-Za-z0-9_-]{20,}")},
        {"OpenAI key", Regex("sk-[A-Za-z0-9_-]{20,}")},
        {"Google key", Regex("AIza[A-Za-z0-9_-]{30,}")},
        {"Google token", Regex("ya29\\.[A-Za-z0-9._-]{20,}")},
        // A refresh token; 30 characters at least, and not inside a path or an address, so that
        // "a/1//b" or "http://1//x" stay.
        {"Google token", Regex("(?<![A-Za-z0-9_/.:-])1//[A-Za-z0-9_-]{30,}")},
        {"Slack token", Regex("xox[baprs]-[A-Za-z0-9-]{10,}")},
        {"Linear key", Regex("lin_api_[A-Za-z0-9]{20,}")},
        {"Sentry token", Regex("sntrys_[A-Za-z0-9+/=_-]{20,}")},
        {"private key", Regex("-----BEGIN [A-Z ]*PRIVATE KEY-----")},
        {"JSON web token", Regex("eyJ[A-Za-z0-9_-]{10,}\\.[A-Za-z0-9_-]{10,}\\.[A-Za-z0-9_-]{10,}")},
        // The address stays readable: its scheme, user and host are kept.
        {"password in an address", Regex("(://[^\\s/?#@:]*:)([^\\s/?#@]+)(@)"), true},
    };
    return rules;
}

const Rule& assignmentRule()
{
    static const Rule rule{"credential assignment",
                           Regex("(?i:api[_-]?key|secret|password|token)\\s*[:=]\\s*['\"]?[A-Za-z0-9_-]{16,}")};
    return rule;
}

const Regex& privateKeyEnd()
{
    static const Regex end("-----END [A-Z ]*PRIVATE KEY-----");
    return end;
}

const Regex& privateKeyStart()
{
    const auto& rules = formatRules();
    return std::find_if(rules.begin(), rules.end(), [](const Rule& rule) { return rule.kind == "private key"; })->regex;
}

constexpr std::array<std::string_view, 8> placeholderWords{
    "your-", "your_", "xxx", "<", "changeme", "example", "placeholder", "todo",
};

// A pattern that cannot finish within its time limit on a line counts as no match there.
std::optional<tarvik::text::RegexMatch> firstMatch(const Regex& regex, std::string_view line)
{
    try {
        return regex.firstMatch(line);
    } catch (const tarvik::text::RegexError&) {
        return std::nullopt;
    }
}

std::string replacingAll(const Rule& rule, std::string_view line)
{
    try {
        return rule.regex.replacingMatches(line, rule.keepsContext ? "$1\u00ABremoved by Tarvik\u00BB$3"
                                                                   : "\u00ABremoved by Tarvik\u00BB");
    } catch (const tarvik::text::RegexError&) {
        return std::string(line);
    }
}

// A line whose value after its first "=" or ":" is empty or reads like a placeholder.
bool isPlaceholderLine(std::string_view line)
{
    const std::string lower = tarvik::text::lowercased(line);
    const auto separator = lower.find_first_of("=:");
    if (separator == std::string::npos)
        return false;
    std::string_view value = std::string_view(lower).substr(separator + 1);
    const auto quoteOrSpace = [](char c) { return c == ' ' || c == '"' || c == '\''; };
    while (!value.empty() && quoteOrSpace(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && quoteOrSpace(value.back()))
        value.remove_suffix(1);
    if (value.empty())
        return true;
    for (std::string_view word : placeholderWords)
        if (value.find(word) != std::string_view::npos)
            return true;
    return false;
}

std::string masked(std::string_view secret)
{
    const std::size_t count = tarvik::text::graphemeCount(secret);
    std::string result;
    if (count < 13) {
        for (std::size_t i = 0; i < count; ++i)
            result += "\u2022";
        return result;
    }
    result = tarvik::text::prefix(secret, 6);
    result += "\u2026\u2022\u2022\u2022\u2022\u2022\u2022\u2026";
    result += tarvik::text::suffix(secret, 3);
    return result;
}

std::optional<TarvikSecretScanner::Hit> firstHit(std::string_view line, std::int64_t number)
{
    const auto hit = [&](const Rule& rule, const tarvik::text::RegexMatch& match) {
        const auto range = match.range();
        const std::string_view secret = rule.keepsContext ? match.group(line, 2).value_or("")
                                                          : line.substr(range.location, range.length);
        return TarvikSecretScanner::Hit{std::string(rule.kind), number, masked(secret)};
    };
    for (const Rule& rule : formatRules())
        if (const auto match = firstMatch(rule.regex, line))
            return hit(rule, *match);
    if (isPlaceholderLine(line))
        return std::nullopt;
    if (const auto match = firstMatch(assignmentRule().regex, line))
        return hit(assignmentRule(), *match);
    return std::nullopt;
}

// Every credential of every rule removed from one line (or from a piece of one).
std::string redactedLine(std::string_view line)
{
    std::string result(line);
    for (const Rule& rule : formatRules())
        result = replacingAll(rule, result);
    // Whether the value reads like a placeholder is judged on what the format rules left: a token
    // that happens to hold "xxx" is no placeholder, and its unmatched start must go too.
    if (!isPlaceholderLine(result))
        result = replacingAll(assignmentRule(), result);
    return result;
}

bool looksLikeKeyBody(std::string_view line)
{
    const std::string trimmed = tarvik::text::trimmingWhitespace(line);
    if (trimmed.starts_with("Proc-Type:") || trimmed.starts_with("DEK-Info:"))
        return true;
    if (trimmed.empty())
        return false;
    for (char c : trimmed)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '/' && c != '=')
            return false;
    return true;
}

} // namespace

std::vector<TarvikSecretScanner::Hit> TarvikSecretScanner::scan(std::string_view text)
{
    std::vector<Hit> hits;
    std::int64_t number = 0;
    for (std::string_view line : tarvik::text::lines(text))
        if (auto hit = firstHit(line, ++number))
            hits.push_back(std::move(*hit));
    return hits;
}

TarvikSecretScanner::Redaction TarvikSecretScanner::redact(std::string_view text)
{
    std::vector<Hit> hits = scan(text);
    if (hits.empty())
        return {std::string(text), {}};

    // The lines are read one at a time (with a look ahead over a private key's body), so a text
    // of many lines costs no more memory than its redacted copy.
    const tarvik::text::Lines lines = tarvik::text::lines(text);
    const Regex& keyStart = privateKeyStart();
    std::string out;
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (line != lines.begin())
            out += '\n';
        const std::string_view current = *line;
        const auto start = firstMatch(keyStart, current);
        if (!start) {
            out += redactedLine(current);
            continue;
        }
        // A private key goes whole: from its opening marker to its closing one, or over the
        // lines that look like its body when the closing marker is missing.
        out += redactedLine(current.substr(0, start->range().location));
        out += removalMarker;
        const std::string_view after = current.substr(start->range().end());
        if (const auto end = firstMatch(privateKeyEnd(), after)) {
            out += redactedLine(after.substr(end->range().end()));
            continue;
        }
        auto next = std::next(line);
        while (next != lines.end() && !firstMatch(privateKeyEnd(), *next) &&
               (looksLikeKeyBody(*next) || tarvik::text::trimmingWhitespace(*next).empty()))
            ++next;
        if (next != lines.end()) {
            if (const auto end = firstMatch(privateKeyEnd(), *next)) {
                out += redactedLine((*next).substr(end->range().end()));
                line = next;
                continue;
            }
        }
        next = std::next(line);
        while (next != lines.end() && looksLikeKeyBody(*next))
            line = next++;
    }
    return {std::move(out), std::move(hits)};
}
