#include "TarvikPlatform/InlineMarkdown.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace tarvik {

namespace {

enum Style : unsigned { italicStyle = 1, boldStyle = 2, strikeStyle = 4 };

struct Element {
    enum class Kind { text, delimiter, code, link };

    explicit Element(Kind k, std::string t = {}) : kind(k), text(std::move(t)) {}

    Kind kind;
    std::string text;   // text, code content, or the delimiter characters left over
    char delimiter = 0; // '*', '_' or '~'
    std::size_t originalLength = 0;
    bool canOpen = false;
    bool canClose = false;
    std::vector<InlineMarkdown::Run> linkRuns; // a link's label, already parsed
    unsigned style = 0;
};

InlineMarkdown::Run styled(std::string text, unsigned style, bool code)
{
    InlineMarkdown::Run run;
    run.text = std::move(text);
    run.bold = style & boldStyle;
    run.italic = style & italicStyle;
    run.strikethrough = style & strikeStyle;
    run.code = code;
    return run;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool isPunctuation(char c)
{
    return c > 0 && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr;
}

// Link labels nested deeper than this read as text: each level reads its label again, so the
// bound keeps the work linear in the text and the stack shallow.
constexpr int maximumLinkDepth = 8;

// What the readers of one text look up again and again, found once for the whole text so that
// every look-up takes constant or logarithmic time, however the text is made. Positions are
// byte offsets in the whole text; the label of a link is read within its bounds.
class Landmarks {
public:
    explicit Landmarks(std::string_view text) : m_text(text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '`') {
                std::size_t run = 1;
                while (i + run < text.size() && text[i + run] == '`')
                    ++run;
                m_backtickRuns[run].push_back(i);
                i += run - 1;
            } else if (c == ')') {
                m_closingParentheses.push_back(i);
            } else if (c == ' ' || c == '\t' || c == '\n') {
                m_whitespace.push_back(i);
            }
        }
    }

    // Where the code span opened by `ticks` backticks ending at `after` closes (the start of the
    // next run of exactly as many backticks), or npos when it does not close before `end`.
    std::size_t codeSpanEnd(std::size_t after, std::size_t ticks, std::size_t end) const
    {
        const auto runs = m_backtickRuns.find(ticks);
        if (runs == m_backtickRuns.end())
            return std::string_view::npos;
        const std::size_t found = firstAtOrAfter(runs->second, after);
        return found + ticks <= end ? found : std::string_view::npos;
    }

    // The "]" closing the "[" at `open`, skipping escapes, code spans and nested pairs, or npos.
    // Each pair is found once: a scan that meets a "[" whose pair is known jumps over it.
    std::size_t closingBracket(std::size_t open)
    {
        if (const auto known = m_brackets.find(open); known != m_brackets.end())
            return known->second;
        std::vector<std::size_t> opens{open};
        std::size_t i = open + 1;
        while (i < m_text.size()) {
            const char c = m_text[i];
            if (c == '\\') {
                i += 2;
            } else if (c == '`') {
                std::size_t ticks = 0;
                while (i + ticks < m_text.size() && m_text[i + ticks] == '`')
                    ++ticks;
                const std::size_t close = codeSpanEnd(i + ticks, ticks, m_text.size());
                i = close == std::string_view::npos ? i + ticks : close + ticks;
            } else if (c == '[') {
                const auto known = m_brackets.find(i);
                if (known == m_brackets.end()) {
                    opens.push_back(i++);
                } else if (known->second == std::string_view::npos) {
                    break; // an inner pair never closes, so no outer one does
                } else {
                    i = known->second + 1;
                }
            } else if (c == ']') {
                m_brackets[opens.back()] = i;
                opens.pop_back();
                if (opens.empty())
                    return i;
                ++i;
            } else {
                ++i;
            }
        }
        for (const std::size_t unclosed : opens)
            m_brackets[unclosed] = std::string_view::npos;
        return std::string_view::npos;
    }

    // The destination of an inline link whose "(" is just before `start`: up to the first ")",
    // spaces around it dropped, no white space inside. Nothing when there is none before `end`.
    struct Destination {
        std::string_view text;
        std::size_t close; // the ")"
    };
    std::optional<Destination> destination(std::size_t start, std::size_t end) const
    {
        const std::size_t close = firstAtOrAfter(m_closingParentheses, start);
        if (close >= end)
            return std::nullopt;
        while (start < close && m_text[start] == ' ')
            ++start;
        std::size_t stop = close;
        // White space inside, unless it is the spaces before the ")", leaves no destination.
        if (const std::size_t space = firstAtOrAfter(m_whitespace, start); space < close) {
            if (nonSpaceFrom(space) < close)
                return std::nullopt;
            stop = space;
        }
        return Destination{m_text.substr(start, stop - start), close};
    }

private:
    // The first character at or after `from` that is no space; remembered, as several links may
    // end at the same run of spaces.
    std::size_t nonSpaceFrom(std::size_t from) const
    {
        const auto [known, isNew] = m_nonSpaces.try_emplace(from);
        if (isNew)
            known->second = m_text.find_first_not_of(' ', from);
        return known->second;
    }

    static std::size_t firstAtOrAfter(const std::vector<std::size_t>& positions, std::size_t from)
    {
        const auto found = std::lower_bound(positions.begin(), positions.end(), from);
        return found == positions.end() ? std::string_view::npos : *found;
    }

    std::string_view m_text;
    std::unordered_map<std::size_t, std::vector<std::size_t>> m_backtickRuns; // by length, in order
    std::vector<std::size_t> m_closingParentheses;
    std::vector<std::size_t> m_whitespace; // spaces, tabs and line feeds
    std::unordered_map<std::size_t, std::size_t> m_brackets;
    mutable std::unordered_map<std::size_t, std::size_t> m_nonSpaces;
};

std::vector<InlineMarkdown::Run> parseRange(Landmarks& landmarks, std::string_view whole, std::size_t begin,
                                            std::size_t end, int depth);

std::vector<Element> tokenize(Landmarks& landmarks, std::string_view whole, std::size_t begin, std::size_t end,
                              int depth)
{
    const std::string_view text = whole.substr(0, end);
    std::vector<Element> elements;
    auto appendText = [&](std::string_view piece) {
        if (elements.empty() || elements.back().kind != Element::Kind::text)
            elements.emplace_back(Element::Kind::text);
        elements.back().text.append(piece);
    };
    std::size_t i = begin;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && isPunctuation(text[i + 1])) {
            appendText(text.substr(i + 1, 1));
            i += 2;
        } else if (c == '`') {
            std::size_t ticks = 0;
            while (i + ticks < text.size() && text[i + ticks] == '`')
                ++ticks;
            const std::size_t close = landmarks.codeSpanEnd(i + ticks, ticks, end);
            if (close == std::string_view::npos) {
                appendText(text.substr(i, ticks));
                i += ticks;
                continue;
            }
            std::string content(text.substr(i + ticks, close - i - ticks));
            if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
                content.find_first_not_of(' ') != std::string::npos)
                content = content.substr(1, content.size() - 2);
            elements.emplace_back(Element::Kind::code, std::move(content));
            i = close + ticks;
        } else if (c == '[') {
            const std::size_t close = depth < maximumLinkDepth ? landmarks.closingBracket(i) : std::string_view::npos;
            if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
                if (auto destination = landmarks.destination(close + 2, end)) {
                    std::string_view target = destination->text;
                    if (target.size() >= 2 && target.front() == '<' && target.back() == '>')
                        target = target.substr(1, target.size() - 2);
                    Element link(Element::Kind::link);
                    link.text = std::string(target);
                    link.linkRuns = parseRange(landmarks, whole, i + 1, close, depth + 1);
                    elements.push_back(std::move(link));
                    i = destination->close + 1;
                    continue;
                }
            }
            appendText("[");
            ++i;
        } else if (c == '<') {
            // An autolink holds no white space and no "<", so the look stops at the first of them.
            const std::size_t close = text.find_first_of("> \t\n<", i + 1);
            const std::string_view inside = close == std::string_view::npos || text[close] != '>'
                                                ? std::string_view()
                                                : text.substr(i + 1, close - i - 1);
            const std::size_t colon = inside.find(':');
            if (colon != std::string_view::npos && colon >= 2) {
                Element link(Element::Kind::link);
                link.text = std::string(inside);
                link.linkRuns = {styled(std::string(inside), 0, false)};
                elements.push_back(std::move(link));
                i = close + 1;
            } else {
                appendText("<");
                ++i;
            }
        } else if (c == '*' || c == '_' || c == '~') {
            std::size_t run = 0;
            while (i + run < text.size() && text[i + run] == c)
                ++run;
            const char before = i == begin ? ' ' : text[i - 1];
            const char after = i + run >= text.size() ? ' ' : text[i + run];
            const bool leftFlanking = !isSpace(after) &&
                                      (!isPunctuation(after) || isSpace(before) || isPunctuation(before));
            const bool rightFlanking = !isSpace(before) &&
                                       (!isPunctuation(before) || isSpace(after) || isPunctuation(after));
            Element delimiter(Element::Kind::delimiter, std::string(text.substr(i, run)));
            delimiter.delimiter = c;
            delimiter.originalLength = run;
            if (c == '_') {
                delimiter.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                delimiter.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
            } else {
                delimiter.canOpen = leftFlanking;
                delimiter.canClose = rightFlanking;
            }
            if (c == '~' && run > 2)
                delimiter.canOpen = delimiter.canClose = false;
            elements.push_back(std::move(delimiter));
            i += run;
        } else {
            const std::size_t next = text.find_first_of("\\`[<*_~", i + 1);
            const std::size_t stop = next == std::string_view::npos ? text.size() : next;
            appendText(text.substr(i, stop - i));
            i = stop;
        }
    }
    return elements;
}

// Pairs emphasis delimiters as CommonMark does: a stack of the delimiters still open, and for
// each kind of closer the lowest place worth looking at, so no opener is looked at twice in
// vain. A matched pair's style is added to everything between it through running counts.
void matchDelimiters(std::vector<Element>& elements)
{
    constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    const std::size_t count = elements.size();
    std::vector<std::size_t> previous(count, none);
    std::vector<std::size_t> next(count, none);
    std::size_t first = none;
    std::size_t last = none;
    for (std::size_t i = 0; i < count; ++i) {
        const Element& element = elements[i];
        if (element.kind != Element::Kind::delimiter || !(element.canOpen || element.canClose))
            continue;
        previous[i] = last;
        (last == none ? first : next[last]) = i;
        last = i;
    }
    const auto unlink = [&](std::size_t i) {
        if (previous[i] != none)
            next[previous[i]] = next[i];
        if (next[i] != none)
            previous[next[i]] = previous[i];
    };
    // For "*" and "_": whether the closer can open, and its length modulo 3; for "~": its length.
    const auto bottomIndex = [](const Element& closer) -> std::size_t {
        if (closer.delimiter == '~')
            return 12 + (closer.originalLength - 1);
        return (closer.delimiter == '*' ? 0 : 6) + (closer.canOpen ? 3 : 0) + closer.originalLength % 3;
    };
    std::array<std::size_t, 14> bottoms;
    bottoms.fill(none); // none: search to the start
    std::array<std::vector<int>, 3> depths{std::vector<int>(count + 1), std::vector<int>(count + 1),
                                           std::vector<int>(count + 1)};
    const auto styleIndex = [](unsigned style) { return style == italicStyle ? 0 : style == boldStyle ? 1 : 2; };

    std::size_t closer = first;
    while (closer != none) {
        Element& close = elements[closer];
        if (!close.canClose) {
            closer = next[closer];
            continue;
        }
        std::size_t& bottom = bottoms[bottomIndex(close)];
        std::size_t opener = previous[closer];
        for (; opener != none && (bottom == none || opener > bottom); opener = previous[opener]) {
            const Element& open = elements[opener];
            if (open.delimiter != close.delimiter || !open.canOpen)
                continue;
            if (close.delimiter == '~') {
                if (open.text.size() == close.text.size())
                    break;
            } else if (!((open.canClose || close.canOpen) && (open.originalLength + close.originalLength) % 3 == 0 &&
                         !(open.originalLength % 3 == 0 && close.originalLength % 3 == 0))) {
                break;
            }
        }
        if (opener == none || (bottom != none && opener <= bottom)) {
            bottom = previous[closer];
            const std::size_t following = next[closer];
            if (!close.canOpen)
                unlink(closer);
            closer = following;
            continue;
        }
        Element& open = elements[opener];
        std::size_t used;
        unsigned style;
        if (close.delimiter == '~') {
            used = close.text.size();
            style = strikeStyle;
        } else {
            used = open.text.size() >= 2 && close.text.size() >= 2 ? 2 : 1;
            style = used == 2 ? boldStyle : italicStyle;
        }
        ++depths[styleIndex(style)][opener + 1];
        --depths[styleIndex(style)][closer];
        // Delimiters left between a matched pair can no longer match: they stay literal.
        for (std::size_t between = next[opener]; between != closer; between = next[between])
            unlink(between);
        next[opener] = closer;
        previous[closer] = opener;
        open.text.resize(open.text.size() - used);
        close.text.resize(close.text.size() - used);
        if (open.text.empty())
            unlink(opener);
        if (close.text.empty()) {
            const std::size_t following = next[closer];
            unlink(closer);
            closer = following;
        }
    }

    std::array<int, 3> running{};
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t s = 0; s < running.size(); ++s)
            running[s] += depths[s][i];
        elements[i].style |= (running[0] > 0 ? italicStyle : 0u) | (running[1] > 0 ? boldStyle : 0u) |
                             (running[2] > 0 ? strikeStyle : 0u);
    }
}

std::vector<InlineMarkdown::Run> parseRange(Landmarks& landmarks, std::string_view whole, std::size_t begin,
                                            std::size_t end, int depth)
{
    std::vector<Element> elements = tokenize(landmarks, whole, begin, end, depth);
    matchDelimiters(elements);
    std::vector<InlineMarkdown::Run> runs;
    auto append = [&](InlineMarkdown::Run run) {
        if (run.text.empty())
            return;
        if (!runs.empty()) {
            InlineMarkdown::Run& last = runs.back();
            if (last.bold == run.bold && last.italic == run.italic && last.code == run.code &&
                last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += run.text;
                return;
            }
        }
        runs.push_back(std::move(run));
    };
    for (const Element& e : elements) {
        const bool bold = e.style & boldStyle, italic = e.style & italicStyle, strike = e.style & strikeStyle;
        switch (e.kind) {
        case Element::Kind::text:
        case Element::Kind::delimiter: append(styled(e.text, e.style, false)); break;
        case Element::Kind::code: append(styled(e.text, e.style, true)); break;
        case Element::Kind::link:
            for (InlineMarkdown::Run run : e.linkRuns) {
                run.bold |= bold;
                run.italic |= italic;
                run.strikethrough |= strike;
                run.link = e.text;
                append(std::move(run));
            }
            break;
        }
    }
    return runs;
}

} // namespace

std::vector<InlineMarkdown::Run> InlineMarkdown::parse(std::string_view text)
{
    Landmarks landmarks(text);
    return parseRange(landmarks, text, 0, text.size(), 0);
}

std::vector<std::pair<std::size_t, std::size_t>> InlineMarkdown::codeSpans(std::string_view text)
{
    Landmarks landmarks(text);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t i = text.find_first_of("\\`");
    while (i < text.size()) {
        if (text[i] == '\\') {
            i += i + 1 < text.size() && isPunctuation(text[i + 1]) ? 2 : 1;
        } else {
            std::size_t ticks = 0;
            while (i + ticks < text.size() && text[i + ticks] == '`')
                ++ticks;
            const std::size_t close = landmarks.codeSpanEnd(i + ticks, ticks, text.size());
            if (close == std::string_view::npos) {
                i += ticks;
            } else {
                spans.emplace_back(i, close + ticks);
                i = close + ticks;
            }
        }
        i = text.find_first_of("\\`", i);
    }
    return spans;
}

std::string InlineMarkdown::plainText(const std::vector<Run>& runs)
{
    std::string text;
    for (const Run& run : runs)
        text += run.text;
    return text;
}

} // namespace tarvik
