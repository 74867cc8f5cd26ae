#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/L10n.hpp"

#include <algorithm>
#include <array>

namespace TarvikDeadControlScan {
namespace {

// Whether a byte begins a character of UTF-8 text (is not a continuation byte).
bool beginsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

std::int64_t lineAt(std::string_view text, std::size_t offset)
{
    return 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
}

// The offset of the ")" that closes the "(" at `open`, skipping string literals; none when the
// text ends first.
std::optional<std::size_t> closingParenthesis(std::string_view text, std::size_t open)
{
    int depth = 0;
    bool inString = false;
    for (std::size_t at = open; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"' && (at == 0 || text[at - 1] != '\\')) {
            inString = !inString;
        } else if (!inString && c == '(') {
            ++depth;
        } else if (!inString && c == ')' && --depth == 0) {
            return at;
        }
    }
    return std::nullopt;
}

bool actionIsEmpty(std::string_view arguments)
{
    const auto label = arguments.find("action:");
    if (label == std::string_view::npos)
        return true;
    std::string rest = tarvik::text::trimmingWhitespaceAndNewlines(arguments.substr(label + 7));
    if (rest.starts_with("{")) {
        const auto close = rest.find('}');
        rest = tarvik::text::trimmingWhitespaceAndNewlines(
            std::string_view(rest).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    }
    return rest.empty();
}

std::optional<std::string> title(std::string_view arguments)
{
    const auto label = arguments.find("title:");
    if (label == std::string_view::npos)
        return std::nullopt;
    const auto open = arguments.find('"', label);
    if (open == std::string_view::npos)
        return std::nullopt;
    const auto close = arguments.find('"', open + 1);
    if (close == std::string_view::npos || close == open + 1)
        return std::nullopt;
    return std::string(arguments.substr(open + 1, close - open - 1));
}

void rowsPromisingAScreen(std::string_view text, const std::string& file, std::vector<Finding>& findings)
{
    for (const std::string_view pattern : {std::string_view("TarvikRow("), std::string_view("NavigationLink(")}) {
        std::size_t from = 0;
        for (auto at = text.find(pattern, from); at != std::string_view::npos; at = text.find(pattern, from)) {
            const std::size_t open = at + pattern.size() - 1;
            const auto close = closingParenthesis(text, open);
            if (!close) {
                from = at + pattern.size();
                continue;
            }
            from = *close + 1;
            const std::string_view arguments = text.substr(open + 1, *close - open - 1);
            if (arguments.find("trailing: .chevron") == std::string_view::npos ||
                arguments.find("isDisabled: true") != std::string_view::npos || !actionIsEmpty(arguments))
                continue;
            findings.push_back(
                {file, lineAt(text, at), title(arguments).value_or(std::string(pattern)), Kind::chevronWithoutAction});
        }
    }
}

// Whether the 80 characters before `offset` hold a function's result arrow or an escaping closure
// type: braces there close a declaration's type, not a control's action.
bool followsADeclaration(std::string_view text, std::size_t offset)
{
    std::size_t start = offset;
    for (int characters = 0; characters < 80 && start > 0; ++characters) {
        --start;
        while (start > 0 && !beginsCharacter(text[start]))
            --start;
    }
    const std::string_view before = text.substr(start, offset - start);
    return before.find("->") != std::string_view::npos || before.find("@escaping") != std::string_view::npos;
}

void emptyClosures(std::string_view text, const std::string& file, std::vector<Finding>& findings)
{
    static const std::array<std::pair<std::string_view, Kind>, 2> expressions{{
        {R"(\baction:\s*\{\s*\})", Kind::emptyAction},
        {R"(\.onTapGesture\s*\{\s*\})", Kind::emptyTapGesture},
    }};
    for (const auto& [pattern, kind] : expressions) {
        std::vector<tarvik::text::RegexMatch> matches;
        try {
            matches = tarvik::text::Regex(pattern).allMatches(text);
        } catch (const tarvik::text::RegexError&) {
            // Text the engine gives up on yields no findings of this kind, as the scan promises.
            continue;
        }
        for (const auto& match : matches) {
            const auto range = match.range();
            if (followsADeclaration(text, range.location))
                continue;
            findings.push_back({file, lineAt(text, range.location),
                                tarvik::text::trimmingWhitespaceAndNewlines(text.substr(range.location, range.length)),
                                kind});
        }
    }
}

} // namespace

std::string reason(Kind kind)
{
    switch (kind) {
    case Kind::chevronWithoutAction: return TarvikL10n::s("dead.reason.chevron");
    case Kind::emptyAction: return TarvikL10n::s("dead.reason.emptyaction");
    case Kind::emptyTapGesture: return TarvikL10n::s("dead.reason.emptytap");
    }
    return {};
}

std::string Finding::id() const
{
    return file + ":" + std::to_string(line) + ":" + std::string(tarvik::rawName(kind));
}

std::vector<Finding> scan(std::string_view source, const std::string& file)
{
    const std::string text = withoutComments(source);
    std::vector<Finding> findings;
    rowsPromisingAScreen(text, file, findings);
    emptyClosures(text, file, findings);
    return findings;
}

std::string withoutComments(std::string_view source)
{
    enum class Mode { code, string, lineComment, blockComment };
    Mode mode = Mode::code;
    int depth = 0;
    char previous = 0;
    std::string out;
    out.reserve(source.size());
    for (std::size_t at = 0; at < source.size(); ++at) {
        const char c = source[at];
        const char next = at + 1 < source.size() ? source[at + 1] : '\0';
        switch (mode) {
        case Mode::code:
            if (c == '/' && (next == '/' || next == '*')) {
                out += "  ";
                ++at;
                mode = next == '/' ? Mode::lineComment : Mode::blockComment;
                depth = 1;
                continue;
            }
            if (c == '"')
                mode = Mode::string;
            out += c;
            previous = c;
            break;
        case Mode::string:
            out += c;
            if (c == '"' && previous != '\\')
                mode = Mode::code;
            previous = c;
            break;
        case Mode::lineComment:
            if (c == '\n') {
                out += c;
                mode = Mode::code;
            } else if (beginsCharacter(c)) {
                // One space per character, so the blanked text has as many characters as the source.
                out += ' ';
            }
            break;
        case Mode::blockComment:
            if (c == '/' && next == '*') {
                out += "  ";
                ++at;
                ++depth;
            } else if (c == '*' && next == '/') {
                out += "  ";
                ++at;
                if (--depth == 0)
                    mode = Mode::code;
            } else if (c == '\n') {
                out += c;
            } else if (beginsCharacter(c)) {
                out += ' ';
            }
            break;
        }
    }
    return out;
}

} // namespace TarvikDeadControlScan
