#include "TarvikUI/Publishing/DeadControlScan.hpp"

#include "TarvikPlatform/Regex.hpp"
#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"

#include <algorithm>
#include <array>

namespace TarvikDeadControlScan {
namespace {

// Whether a byte begins a character of UTF-8 text (is not a continuation byte).
bool beginsCharacter(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// Line numbers of offsets of one text asked for in increasing order, counted on from the last one
// asked, so that numbering every finding of a text reads the text once.
class LineCounter {
public:
    std::int64_t lineAt(std::string_view text, std::size_t offset)
    {
        if (offset < m_offset) {
            m_offset = 0;
            m_line = 1;
        }
        m_line += std::count(text.begin() + static_cast<std::ptrdiff_t>(m_offset),
                             text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
        m_offset = offset;
        return m_line;
    }

private:
    std::size_t m_offset = 0;
    std::int64_t m_line = 1;
};

// For each "(" at `opens` (in increasing order), the offset of the ")" that closes it, skipping
// string literals as a walk from that "(" sees them; none when the text ends first.
//
// One walk per "(" would read the rest of the text again for every call left open. Instead two
// walks read the whole text: one starting outside a literal and one starting inside, since a
// double quote toggles both alike and they disagree everywhere. A walk from an "(" sees the
// literals as the one of the two that is outside a literal there, and its ")" is the first after
// it that brings that walk's depth back to the depth before the "(".
std::vector<std::optional<std::size_t>> closingParentheses(std::string_view text, const std::vector<std::size_t>& opens)
{
    std::vector<std::optional<std::size_t>> closes(opens.size());
    for (const bool startsInString : {false, true}) {
        struct Waiting {
            std::size_t index;
            std::int64_t depth;
        };
        std::vector<Waiting> waiting;
        std::size_t next = 0;
        std::int64_t depth = 0;
        bool inString = startsInString;
        for (std::size_t at = 0; at < text.size(); ++at) {
            const char c = text[at];
            if (c == '"' && (at == 0 || text[at - 1] != '\\')) {
                inString = !inString;
            } else if (!inString && c == '(') {
                for (; next < opens.size() && opens[next] < at; ++next) {}
                if (next < opens.size() && opens[next] == at)
                    waiting.push_back({next, depth});
                ++depth;
            } else if (!inString && c == ')' && depth > 0) {
                --depth;
                if (!waiting.empty() && waiting.back().depth == depth) {
                    closes[waiting.back().index] = at;
                    waiting.pop_back();
                }
            }
        }
    }
    return closes;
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
        std::vector<std::size_t> opens;
        for (auto at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size()))
            opens.push_back(at + pattern.size() - 1);
        const auto closes = closingParentheses(text, opens);
        LineCounter lines;
        // Calls inside a judged call's arguments are not judged on their own.
        std::size_t from = 0;
        for (std::size_t index = 0; index < opens.size(); ++index) {
            const std::size_t open = opens[index];
            if (open < from || !closes[index])
                continue;
            const std::size_t close = *closes[index];
            from = close + 1;
            const std::string_view arguments = text.substr(open + 1, close - open - 1);
            if (arguments.find("trailing: .chevron") == std::string_view::npos ||
                arguments.find("isDisabled: true") != std::string_view::npos || !actionIsEmpty(arguments))
                continue;
            const std::size_t at = open + 1 - pattern.size();
            findings.push_back({file, lines.lineAt(text, at), title(arguments).value_or(std::string(pattern)),
                                Kind::chevronWithoutAction});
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
        LineCounter lines;
        for (const auto& match : matches) {
            const auto range = match.range();
            if (followsADeclaration(text, range.location))
                continue;
            findings.push_back({file, lines.lineAt(text, range.location),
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
