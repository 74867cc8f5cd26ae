#include "TarvikPlatform/InlineMarkdown.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <unordered_map>

namespace tarvik {

namespace {

constexpr std::uint8_t italicStyle = 1, boldStyle = 2, strikeStyle = 4;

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
// byte offsets in the whole text, held as narrow as its size allows; the label of a link is read
// within its bounds.
template <typename Position>
class Landmarks {
public:
    explicit Landmarks(std::string_view text) : m_text(text)
    {
        m_closingParentheses.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ')')));
        m_whitespace.reserve(static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\n'; })));
        m_openBrackets.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')));
        std::size_t afterNonSpace = 0; // just after the last character that is no space
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '`') {
                std::size_t run = 1;
                while (i + run < text.size() && text[i + run] == '`')
                    ++run;
                m_backtickRuns[run].push_back(static_cast<Position>(i));
                i += run - 1;
                afterNonSpace = i + 1;
                continue;
            }
            if (c == ')')
                m_closingParentheses.push_back({static_cast<Position>(i), static_cast<Position>(afterNonSpace)});
            else if (c == '[')
                m_openBrackets.push_back(static_cast<Position>(i));
            if (c == ' ' || c == '\t' || c == '\n')
                m_whitespace.push_back(static_cast<Position>(i));
            if (c != ' ')
                afterNonSpace = i + 1;
        }
        m_closingBrackets.assign(m_openBrackets.size(), unknown);
    }

    // Where the code span opened by `ticks` backticks ending at `after` closes (the start of the
    // next run of exactly as many backticks), or npos when it does not close before `end`.
    std::size_t codeSpanEnd(std::size_t after, std::size_t ticks, std::size_t end) const
    {
        const auto runs = m_backtickRuns.find(ticks);
        if (runs == m_backtickRuns.end())
            return std::string_view::npos;
        const auto found = std::lower_bound(runs->second.begin(), runs->second.end(), after);
        return found != runs->second.end() && *found + ticks <= end ? *found : std::string_view::npos;
    }

    // The "]" closing the "[" at `open`, skipping escapes, code spans and nested pairs, or npos.
    // Each pair is found once: a scan that meets a "[" whose pair is known jumps over it.
    std::size_t closingBracket(std::size_t open)
    {
        const std::size_t first = bracketIndex(open);
        if (const Position known = m_closingBrackets[first]; known != unknown)
            return known == unclosed ? std::string_view::npos : known;
        std::deque<Position> opens{static_cast<Position>(first)}; // as indices into m_openBrackets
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
                const std::size_t index = bracketIndex(i);
                const Position known = m_closingBrackets[index];
                if (known == unknown) {
                    opens.push_back(static_cast<Position>(index));
                    ++i;
                } else if (known == unclosed) {
                    break; // an inner pair never closes, so no outer one does
                } else {
                    i = known + std::size_t{1};
                }
            } else if (c == ']') {
                m_closingBrackets[opens.back()] = static_cast<Position>(i);
                opens.pop_back();
                if (opens.empty())
                    return i;
                ++i;
            } else {
                ++i;
            }
        }
        for (const Position stillOpen : opens)
            m_closingBrackets[stillOpen] = unclosed;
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
        const auto parenthesis = std::lower_bound(
            m_closingParentheses.begin(), m_closingParentheses.end(), start,
            [](const ClosingParenthesis& p, std::size_t position) { return p.position < position; });
        if (parenthesis == m_closingParentheses.end() || parenthesis->position >= end)
            return std::nullopt;
        const std::size_t close = parenthesis->position;
        while (start < close && m_text[start] == ' ')
            ++start;
        std::size_t stop = close;
        // White space inside, unless it is the spaces before the ")", leaves no destination.
        if (const auto space = std::lower_bound(m_whitespace.begin(), m_whitespace.end(), start);
            space != m_whitespace.end() && *space < close) {
            if (parenthesis->afterNonSpace > *space)
                return std::nullopt;
            stop = *space;
        }
        return Destination{m_text.substr(start, stop - start), close};
    }

private:
    // A "[" whose pair is not looked for yet, and one that has none; no "]" can lie at either.
    static constexpr Position unknown = 0;
    static constexpr Position unclosed = std::numeric_limits<Position>::max();

    struct ClosingParenthesis {
        Position position;
        Position afterNonSpace; // just after the last character before it that is no space
    };

    // Which "[" of the text the one at `open` is. Brackets are mostly looked up in the order they
    // come, so the one after the last found is tried first.
    std::size_t bracketIndex(std::size_t open)
    {
        if (m_nextBracket >= m_openBrackets.size() || m_openBrackets[m_nextBracket] != open)
            m_nextBracket = static_cast<std::size_t>(
                std::lower_bound(m_openBrackets.begin(), m_openBrackets.end(), open) - m_openBrackets.begin());
        return m_nextBracket++;
    }

    std::string_view m_text;
    std::unordered_map<std::size_t, std::vector<Position>> m_backtickRuns; // by length, in order
    std::vector<ClosingParenthesis> m_closingParentheses;
    std::vector<Position> m_whitespace; // spaces, tabs and line feeds
    std::vector<Position> m_openBrackets;
    std::vector<Position> m_closingBrackets; // for each "[", where its "]" lies
    std::size_t m_nextBracket = 0;
};

// A text of hostile shape (10 MB of "*_", say) makes an element of nearly every byte, so what is
// kept per element bounds the memory the reader takes: positions in the text instead of copies,
// positions as narrow as the text allows, chunked storage that never copies itself to grow, and a
// stack of the delimiters still open instead of links through all of them.
template <typename Position>
class Reader {
public:
    Reader(Landmarks<Position>& landmarks, std::string_view whole) : m_landmarks(landmarks), m_whole(whole)
    {
        m_bottoms.fill(none); // none: search to the start
    }

    std::vector<InlineMarkdown::Run> parseRange(std::size_t begin, std::size_t end, int depth)
    {
        tokenize(begin, end, depth);
        applyMatches();
        return runs();
    }

private:
    static constexpr Position none = std::numeric_limits<Position>::max();

    struct Element {
        enum class Kind : std::uint8_t { text, delimiter, code, link, autolink };
        // Where its characters lie in the whole text: text, code content, the delimiter characters
        // left over (all alike, so the first `length` of them), or a link's destination.
        Position begin;
        Position length;
        Kind kind;
        std::uint8_t style = 0;
    };

    // A delimiter run that may still open emphasis.
    struct Delimiter {
        Position element;
        char character; // '*', '_' or '~'
        bool canOpen;
        bool canClose;
        // For "*" and "_": the run's length modulo 3, all the pairing rule asks of it; for "~": its
        // length, 1 or 2 (longer runs neither open nor close).
        std::uint8_t lengthClass;
    };

    struct Match {
        Position opener;
        Position closer;
    };

    // One piece of a run to be: adjacent pieces that look alike join into one run.
    struct Piece {
        std::string_view text;
        unsigned style;
        bool code;
        std::string_view link;
    };

    void appendText(std::size_t begin, std::size_t length)
    {
        if (!m_elements.empty()) {
            Element& last = m_elements.back();
            if (last.kind == Element::Kind::text && last.begin + last.length == begin) {
                last.length += static_cast<Position>(length);
                return;
            }
        }
        append(Element::Kind::text, begin, length);
    }

    void append(typename Element::Kind kind, std::size_t begin, std::size_t length)
    {
        m_elements.push_back({static_cast<Position>(begin), static_cast<Position>(length), kind});
    }

    void tokenize(std::size_t begin, std::size_t end, int depth)
    {
        const std::string_view text = m_whole.substr(0, end);
        std::size_t i = begin;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size() && isPunctuation(text[i + 1])) {
                appendText(i + 1, 1);
                i += 2;
            } else if (c == '`') {
                std::size_t ticks = 0;
                while (i + ticks < text.size() && text[i + ticks] == '`')
                    ++ticks;
                const std::size_t close = m_landmarks.codeSpanEnd(i + ticks, ticks, end);
                if (close == std::string_view::npos) {
                    appendText(i, ticks);
                    i += ticks;
                    continue;
                }
                std::size_t contentBegin = i + ticks;
                std::size_t contentEnd = close;
                const std::string_view content = text.substr(contentBegin, contentEnd - contentBegin);
                if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
                    content.find_first_not_of(' ') != std::string_view::npos) {
                    ++contentBegin;
                    --contentEnd;
                }
                append(Element::Kind::code, contentBegin, contentEnd - contentBegin);
                i = close + ticks;
            } else if (c == '[') {
                const std::size_t close = depth < maximumLinkDepth ? m_landmarks.closingBracket(i)
                                                                   : std::string_view::npos;
                if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
                    if (auto destination = m_landmarks.destination(close + 2, end)) {
                        std::string_view target = destination->text;
                        if (target.size() >= 2 && target.front() == '<' && target.back() == '>')
                            target = target.substr(1, target.size() - 2);
                        append(Element::Kind::link, static_cast<std::size_t>(target.data() - m_whole.data()),
                               target.size());
                        m_labels.push_back(Reader(m_landmarks, m_whole).parseRange(i + 1, close, depth + 1));
                        i = destination->close + 1;
                        continue;
                    }
                }
                appendText(i, 1);
                ++i;
            } else if (c == '<') {
                // An autolink holds no white space and no "<", so the look stops at the first of them.
                const std::size_t close = text.find_first_of("> \t\n<", i + 1);
                const std::string_view inside = close == std::string_view::npos || text[close] != '>'
                                                    ? std::string_view()
                                                    : text.substr(i + 1, close - i - 1);
                const std::size_t colon = inside.find(':');
                if (colon != std::string_view::npos && colon >= 2) {
                    append(Element::Kind::autolink, i + 1, inside.size());
                    i = close + 1;
                } else {
                    appendText(i, 1);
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
                Delimiter delimiter{static_cast<Position>(m_elements.size()), c, leftFlanking, rightFlanking,
                                    static_cast<std::uint8_t>(c == '~' ? std::min<std::size_t>(run, 3) : run % 3)};
                if (c == '_') {
                    delimiter.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                    delimiter.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
                }
                if (c == '~' && run > 2)
                    delimiter.canOpen = delimiter.canClose = false;
                append(Element::Kind::delimiter, i, run);
                if (delimiter.canClose)
                    close(delimiter);
                if (delimiter.canOpen && m_elements[delimiter.element].length > 0)
                    m_open.push_back(delimiter);
                i += run;
            } else {
                const std::size_t next = text.find_first_of("\\`[<*_~", i + 1);
                const std::size_t stop = next == std::string_view::npos ? text.size() : next;
                appendText(i, stop - i);
                i = stop;
            }
        }
    }

    // Pairs emphasis delimiters as CommonMark does, the closer being the latest delimiter: the
    // openers still open form a stack, and for each kind of closer the lowest place worth looking
    // at is kept, so no opener is looked at twice in vain.
    void close(const Delimiter& closer)
    {
        Position& remaining = m_elements[closer.element].length;
        Position& bottom = m_bottoms[bottomIndex(closer)];
        while (remaining > 0) {
            std::size_t found = m_open.size();
            while (found > 0 && (bottom == none || m_open[found - 1].element > bottom)) {
                const Delimiter& opener = m_open[found - 1];
                if (opener.character == closer.character && opener.canOpen && pairs(opener, closer))
                    break;
                --found;
            }
            if (found == 0 || (bottom != none && m_open[found - 1].element <= bottom)) {
                bottom = m_open.empty() ? none : m_open.back().element;
                return;
            }
            // Delimiters left between a matched pair can no longer match: they stay literal.
            m_open.resize(found);
            const Delimiter& opener = m_open.back();
            Position& openerRemaining = m_elements[opener.element].length;
            Position used;
            std::uint8_t style;
            if (closer.character == '~') {
                used = remaining;
                style = strikeStyle;
            } else {
                used = openerRemaining >= 2 && remaining >= 2 ? 2 : 1;
                style = used == 2 ? boldStyle : italicStyle;
            }
            m_matches[styleIndex(style)].push_back({opener.element, closer.element});
            openerRemaining -= used;
            remaining -= used;
            if (openerRemaining == 0)
                m_open.pop_back();
        }
    }

    bool pairs(const Delimiter& opener, const Delimiter& closer) const
    {
        if (closer.character == '~')
            return m_elements[opener.element].length == m_elements[closer.element].length;
        return !((opener.canClose || closer.canOpen) && (opener.lengthClass + closer.lengthClass) % 3 == 0 &&
                 !(opener.lengthClass == 0 && closer.lengthClass == 0));
    }

    // For "*" and "_": whether the closer can open, and its length modulo 3; for "~": its length.
    static std::size_t bottomIndex(const Delimiter& closer)
    {
        if (closer.character == '~')
            return 12 + (closer.lengthClass - 1);
        return (closer.character == '*' ? 0 : 6) + (closer.canOpen ? 3 : 0) + closer.lengthClass;
    }

    // Adds each matched pair's style to everything between it. Pairs nest or lie apart, and one
    // that holds another was matched after it; so, taken from the last, a pair whose opener lies
    // within the outermost pair of its style seen so far is already covered, and the others cover
    // stretches of their own: each element is styled at most once per style.
    void applyMatches()
    {
        for (const std::uint8_t style : {italicStyle, boldStyle, strikeStyle}) {
            const std::deque<Match>& matches = m_matches[styleIndex(style)];
            Position covered = none;
            for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
                if (match->opener >= covered)
                    continue;
                for (Position i = match->opener + 1; i < match->closer; ++i)
                    m_elements[i].style |= style;
                covered = match->opener;
            }
        }
    }

    static std::size_t styleIndex(std::uint8_t style) { return style == italicStyle ? 0 : style == boldStyle ? 1 : 2; }

    template <typename Visit>
    void forEachPiece(Visit&& visit) const
    {
        auto label = m_labels.begin();
        for (const Element& e : m_elements) {
            const std::string_view text = m_whole.substr(e.begin, e.length);
            switch (e.kind) {
            case Element::Kind::text:
            case Element::Kind::delimiter: visit(Piece{text, e.style, false, {}}); break;
            case Element::Kind::code: visit(Piece{text, e.style, true, {}}); break;
            case Element::Kind::autolink: visit(Piece{text, e.style, false, text}); break;
            case Element::Kind::link:
                for (const InlineMarkdown::Run& run : *label++) {
                    const unsigned style = e.style | (run.bold ? boldStyle : 0) | (run.italic ? italicStyle : 0) |
                                           (run.strikethrough ? strikeStyle : 0);
                    visit(Piece{run.text, style, run.code, text});
                }
                break;
            }
        }
    }

    static bool alike(const Piece& a, const Piece& b)
    {
        return a.style == b.style && a.code == b.code && a.link == b.link;
    }

    // The runs, each made at its final size: a first pass measures them.
    std::vector<InlineMarkdown::Run> runs() const
    {
        std::deque<Position> lengths;
        std::optional<Piece> last;
        forEachPiece([&](const Piece& piece) {
            if (piece.text.empty())
                return;
            if (last && alike(*last, piece)) {
                lengths.back() += static_cast<Position>(piece.text.size());
            } else {
                lengths.push_back(static_cast<Position>(piece.text.size()));
                last = piece;
            }
        });
        std::vector<InlineMarkdown::Run> runs;
        runs.reserve(lengths.size());
        last.reset();
        forEachPiece([&](const Piece& piece) {
            if (piece.text.empty())
                return;
            if (last && alike(*last, piece)) {
                runs.back().text += piece.text;
                return;
            }
            InlineMarkdown::Run& run = runs.emplace_back();
            run.text.reserve(lengths[runs.size() - 1]);
            run.text = piece.text;
            run.bold = piece.style & boldStyle;
            run.italic = piece.style & italicStyle;
            run.strikethrough = piece.style & strikeStyle;
            run.code = piece.code;
            run.link = piece.link;
            last = piece;
        });
        return runs;
    }

    Landmarks<Position>& m_landmarks;
    std::string_view m_whole;
    std::deque<Element> m_elements;
    std::deque<std::vector<InlineMarkdown::Run>> m_labels; // each link's label, already read, in order
    std::deque<Delimiter> m_open;
    std::array<Position, 14> m_bottoms;
    std::array<std::deque<Match>, 3> m_matches; // by style: italic, bold, strikethrough
};

template <typename Position>
std::vector<InlineMarkdown::Run> read(std::string_view text)
{
    Landmarks<Position> landmarks(text);
    return Reader<Position>(landmarks, text).parseRange(0, text.size(), 0);
}

} // namespace

std::vector<InlineMarkdown::Run> InlineMarkdown::parse(std::string_view text)
{
    if (text.size() < std::numeric_limits<std::uint32_t>::max())
        return read<std::uint32_t>(text);
    return read<std::size_t>(text);
}

std::vector<std::pair<std::size_t, std::size_t>> InlineMarkdown::codeSpans(std::string_view text)
{
    Landmarks<std::size_t> landmarks(text);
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
