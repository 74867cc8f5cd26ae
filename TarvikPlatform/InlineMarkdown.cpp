#include "TarvikPlatform/InlineMarkdown.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

namespace tarvik {

namespace {

// Which bytes belong to a class, looked up in one step: the readers ask this of nearly every byte.
struct ByteClass {
    constexpr explicit ByteClass(std::string_view members)
    {
        for (const char c : members)
            has[static_cast<unsigned char>(c)] = true;
    }
    constexpr bool operator()(char c) const { return has[static_cast<unsigned char>(c)]; }
    std::array<bool, 256> has{};
};

constexpr ByteClass isSpace(" \t\n\r\f\v");
constexpr ByteClass isPunctuation("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
// The bytes where something may start: all between them is plain text.
constexpr ByteClass isSpecial("\\`[<*_~");
// An autolink holds no white space and no "<", so the look for its end stops at the first of them.
constexpr ByteClass endsAutolink("> \t\n<");

// The first byte at or after `from` of the class, or the end of the text.
std::size_t findFirst(std::string_view text, std::size_t from, const ByteClass& members)
{
    while (from < text.size() && !members(text[from]))
        ++from;
    return from;
}

// Link labels nested deeper than this read as text: each level reads its label again, so the
// bound keeps the work linear in the text and the stack shallow.
constexpr int maximumLinkDepth = 8;
// Parentheses nested deeper than this in a link's destination leave no destination: the look for
// its end then stops early, so that a text of many "[a](" stays linear.
constexpr int maximumParenthesisDepth = 32;

// What the readers of one text look up again and again, found once for the whole text so that
// every look-up takes constant or logarithmic time, however the text is made. Positions are
// byte offsets in the whole text, held as narrow as its size allows; the label of a link is read
// within its bounds.
template <typename Position>
class Landmarks {
public:
    explicit Landmarks(std::string_view text) : m_text(text)
    {
        m_openBrackets.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')));
        for (std::size_t i = findFirst(text, 0, isLandmark); i < text.size(); i = findFirst(text, i, isLandmark)) {
            if (text[i] == '[') {
                m_openBrackets.push_back(static_cast<Position>(i));
                ++i;
                continue;
            }
            std::size_t run = 1;
            while (i + run < text.size() && text[i + run] == '`')
                ++run;
            m_backtickRuns.push_back({static_cast<Position>(run), static_cast<Position>(i)});
            i += run;
        }
        // Runs of one length together, each length's in the order they come.
        std::sort(m_backtickRuns.begin(), m_backtickRuns.end());
        m_closingBrackets.assign(m_openBrackets.size(), unknown);
    }

    // Where the code span opened by `ticks` backticks ending at `after` closes (the start of the
    // next run of exactly as many backticks), or npos when it does not close before `end`.
    std::size_t codeSpanEnd(std::size_t after, std::size_t ticks, std::size_t end) const
    {
        const BacktickRun wanted{static_cast<Position>(ticks), static_cast<Position>(after)};
        const auto found = std::lower_bound(m_backtickRuns.begin(), m_backtickRuns.end(), wanted);
        return found != m_backtickRuns.end() && found->length == ticks && found->at + ticks <= end
                   ? found->at
                   : std::string_view::npos;
    }

    // The "]" closing the "[" at `open`, skipping escapes, code spans and nested pairs, or npos.
    // Each pair is found once: a scan that meets a "[" whose pair is known jumps over it.
    std::size_t closingBracket(std::size_t open)
    {
        const std::size_t first = bracketIndex(open);
        if (const Position known = m_closingBrackets[first]; known != unknown)
            return known == unclosed ? std::string_view::npos : known;
        std::vector<Position> opens{static_cast<Position>(first)}; // as indices into m_openBrackets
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

    // The destination of an inline link whose "(" is just before `start`: up to the ")" that
    // closes it, spaces around it dropped. Parentheses inside are part of it when they pair up
    // (or are escaped), as in "https://en.wikipedia.org/wiki/A_(b)"; white space inside, unless it
    // is the spaces before the ")", leaves no destination, as does nesting past a bound that keeps
    // each look linear in the text. Nothing when there is none before `end`.
    struct Destination {
        std::string_view text;
        std::size_t close; // the ")"
    };
    std::optional<Destination> destination(std::size_t start, std::size_t end) const
    {
        while (start < end && m_text[start] == ' ')
            ++start;
        int depth = 0;
        for (std::size_t i = start; i < end; ++i) {
            const char c = m_text[i];
            if (c == '\\' && i + 1 < end) {
                ++i;
            } else if (c == '(') {
                if (++depth > maximumParenthesisDepth)
                    return std::nullopt;
            } else if (c == ')') {
                if (depth-- == 0)
                    return Destination{m_text.substr(start, i - start), i};
            } else if (c == ' ') {
                std::size_t after = i;
                while (after < end && m_text[after] == ' ')
                    ++after;
                if (depth == 0 && after < end && m_text[after] == ')')
                    return Destination{m_text.substr(start, i - start), after};
                return std::nullopt;
            } else if (c == '\t' || c == '\n') {
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

private:
    // A "[" whose pair is not looked for yet, and one that has none; no "]" can lie at either.
    static constexpr Position unknown = 0;
    static constexpr Position unclosed = std::numeric_limits<Position>::max();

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
    struct BacktickRun {
        Position length;
        Position at;
        friend auto operator<=>(const BacktickRun&, const BacktickRun&) = default;
    };
    static constexpr ByteClass isLandmark{"`["};

    std::vector<BacktickRun> m_backtickRuns; // by length, then place
    std::vector<Position> m_openBrackets;
    std::vector<Position> m_closingBrackets; // for each "[", where its "]" lies
    std::size_t m_nextBracket = 0;
};

// How each byte of the text shows: its styles, whether it is code, or that it is hidden (markup
// taken up by what it marks). One byte of marks per byte of text is all the reader keeps for the
// text itself, so hostile text (10 MB of "*_", say) costs little more than its own size; the
// characters shown are then gathered into the same bytes, which become the runs' text.
constexpr std::uint8_t italicMark = 1, boldMark = 2, strikeMark = 4, codeMark = 8, hiddenMark = 16;
// In a run's look only: the run is a link, and its destination is the next one held (not the
// previous run's).
constexpr std::uint8_t linkMark = 32, newLinkMark = 64;

template <typename Position>
struct Link {
    Position begin; // the label, or what an autolink shows
    Position end;
    Position destination;
    Position destinationLength;
};

template <typename Position>
struct Sheet {
    explicit Sheet(std::size_t size) : marks(size, '\0') {}

    std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(marks[i]); }
    void add(std::size_t i, std::uint8_t mark) { marks[i] = static_cast<char>(at(i) | mark); }

    std::string marks;
    std::vector<Link<Position>> links; // each before the links in its label
};

// Reads one stretch of the text (the whole, or a link's label) onto the sheet.
template <typename Position>
class Reader {
public:
    Reader(Landmarks<Position>& landmarks, Sheet<Position>& sheet, std::string_view whole, int depth)
        : m_landmarks(landmarks), m_sheet(sheet), m_whole(whole), m_depth(depth)
    {
        m_bottoms.fill(none); // none: search to the start
    }

    void read(std::size_t begin, std::size_t end)
    {
        tokenize(begin, end);
        settle(none);
    }

private:
    static constexpr Position none = std::numeric_limits<Position>::max();

    // A delimiter run that may still open or close emphasis. Its characters are all alike, so
    // those a match takes are taken from the front: what is left shows at its end.
    struct Delimiter {
        Position end;
        Position remaining;
        char character; // '*', '_' or '~'
        bool canOpen;
        bool canClose;
        // For "*" and "_": the run's length modulo 3, all the pairing rule asks of it; for "~": its
        // length, 1 or 2 (longer runs neither open nor close).
        std::uint8_t lengthClass;
    };

    // What a matched pair styles: from its opener's end to its closer's start.
    struct Match {
        Position from;
        Position to;
    };

    // Matched pairs waiting in order, taken from either end. A text with no pairs makes no
    // room for them; the room of those taken from the front is given back once they are most.
    struct Waiting {
        std::vector<Match> pairs;
        std::size_t first = 0; // those before it are taken

        bool empty() const { return first == pairs.size(); }
        const Match& front() const { return pairs[first]; }
        const Match& back() const { return pairs.back(); }
        void popBack() { pairs.pop_back(); }
        void popFront()
        {
            if (++first == pairs.size()) {
                pairs.clear();
                first = 0;
            } else if (first >= 64 && first * 2 >= pairs.size()) {
                pairs.erase(pairs.begin(), pairs.begin() + static_cast<std::ptrdiff_t>(first));
                first = 0;
            }
        }
    };

    void mark(std::size_t begin, std::size_t end, std::uint8_t mark)
    {
        for (std::size_t i = begin; i < end; ++i)
            m_sheet.add(i, mark);
    }

    void tokenize(std::size_t begin, std::size_t end)
    {
        const std::string_view text = m_whole.substr(0, end);
        std::size_t i = begin;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size() && isPunctuation(text[i + 1])) {
                mark(i, i + 1, hiddenMark);
                i += 2;
            } else if (c == '`') {
                std::size_t ticks = 0;
                while (i + ticks < text.size() && text[i + ticks] == '`')
                    ++ticks;
                const std::size_t close = m_landmarks.codeSpanEnd(i + ticks, ticks, end);
                if (close == std::string_view::npos) {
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
                mark(i, contentBegin, hiddenMark);
                mark(contentBegin, contentEnd, codeMark);
                mark(contentEnd, close + ticks, hiddenMark);
                i = close + ticks;
            } else if (c == '[') {
                const std::size_t close = m_depth < maximumLinkDepth ? m_landmarks.closingBracket(i)
                                                                     : std::string_view::npos;
                if (close != std::string_view::npos && close + 1 < text.size() && text[close + 1] == '(') {
                    if (auto destination = m_landmarks.destination(close + 2, end)) {
                        std::string_view target = destination->text;
                        if (target.size() >= 2 && target.front() == '<' && target.back() == '>')
                            target = target.substr(1, target.size() - 2);
                        addLink(i + 1, close, static_cast<std::size_t>(target.data() - m_whole.data()), target.size());
                        Reader(m_landmarks, m_sheet, m_whole, m_depth + 1).read(i + 1, close);
                        mark(i, i + 1, hiddenMark);
                        mark(close, destination->close + 1, hiddenMark);
                        i = destination->close + 1;
                        continue;
                    }
                }
                ++i;
            } else if (c == '<') {
                const std::size_t close = findFirst(text, i + 1, endsAutolink);
                const std::string_view inside = close == text.size() || text[close] != '>'
                                                    ? std::string_view()
                                                    : text.substr(i + 1, close - i - 1);
                const std::size_t colon = inside.find(':');
                if (colon != std::string_view::npos && colon >= 2) {
                    addLink(i + 1, close, i + 1, inside.size());
                    mark(i, i + 1, hiddenMark);
                    mark(close, close + 1, hiddenMark);
                    i = close + 1;
                } else {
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
                Delimiter delimiter{static_cast<Position>(i + run),
                                    static_cast<Position>(run),
                                    c,
                                    leftFlanking,
                                    rightFlanking,
                                    static_cast<std::uint8_t>(c == '~' ? std::min<std::size_t>(run, 3) : run % 3)};
                if (c == '_') {
                    delimiter.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
                    delimiter.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
                }
                if (c == '~' && run > 2)
                    delimiter.canOpen = delimiter.canClose = false;
                if (delimiter.canClose)
                    close(delimiter, i);
                if (delimiter.canOpen && delimiter.remaining > 0)
                    m_open.push_back(delimiter);
                i += run;
                // A later pair starts after an opener still open or after this run.
                settle(m_open.empty() ? static_cast<Position>(i) : m_open.front().end);
            } else {
                i = findFirst(text, i + 1, isSpecial);
            }
        }
    }

    void addLink(std::size_t begin, std::size_t end, std::size_t destination, std::size_t destinationLength)
    {
        m_sheet.links.push_back({static_cast<Position>(begin), static_cast<Position>(end),
                                 static_cast<Position>(destination), static_cast<Position>(destinationLength)});
    }

    // Pairs emphasis delimiters as CommonMark does, the closer being the latest delimiter (its run
    // starting at `start`): the openers still open form a stack, and for each kind of closer the
    // lowest place worth looking at is kept, so no opener is looked at twice in vain.
    void close(Delimiter& closer, std::size_t start)
    {
        Position& bottom = m_bottoms[bottomIndex(closer)];
        while (closer.remaining > 0) {
            std::size_t found = m_open.size();
            while (found > 0 && (bottom == none || m_open[found - 1].end > bottom)) {
                const Delimiter& opener = m_open[found - 1];
                if (opener.character == closer.character && opener.canOpen && pairs(opener, closer))
                    break;
                --found;
            }
            if (found == 0 || (bottom != none && m_open[found - 1].end <= bottom)) {
                bottom = m_open.empty() ? none : m_open.back().end;
                return;
            }
            // Delimiters left between a matched pair can no longer match: they stay literal.
            m_open.resize(found);
            Delimiter& opener = m_open.back();
            Position used;
            std::uint8_t style;
            if (closer.character == '~') {
                used = closer.remaining;
                style = strikeMark;
            } else {
                used = opener.remaining >= 2 && closer.remaining >= 2 ? 2 : 1;
                style = used == 2 ? boldMark : italicMark;
            }
            addMatch(style, {opener.end, static_cast<Position>(start)});
            mark(opener.end - opener.remaining, opener.end - opener.remaining + used, hiddenMark);
            mark(closer.end - closer.remaining, closer.end - closer.remaining + used, hiddenMark);
            opener.remaining -= used;
            closer.remaining -= used;
            if (opener.remaining == 0)
                m_open.pop_back();
        }
    }

    static bool pairs(const Delimiter& opener, const Delimiter& closer)
    {
        if (closer.character == '~')
            return opener.remaining == closer.remaining;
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

    static std::size_t styleIndex(std::uint8_t style) { return style == italicMark ? 0 : style == boldMark ? 1 : 2; }

    // Keeps a matched pair until its style can be marked. Pairs nest or lie apart, and one that
    // holds another is matched after it: the pairs it holds are dropped, since marking it covers
    // them, and those kept lie apart. So each byte is marked at most once per style.
    void addMatch(std::uint8_t style, Match match)
    {
        Waiting& pending = m_matches[styleIndex(style)];
        while (!pending.empty() && pending.back().from >= match.from)
            pending.popBack();
        pending.pairs.push_back(match);
    }

    // Marks the kept pairs that end at or before `bound`, where every later pair starts: none of
    // those can be held by a later one. Marking them as soon as that is known keeps few pairs
    // waiting, however many the text makes.
    void settle(Position bound)
    {
        for (const std::uint8_t style : {italicMark, boldMark, strikeMark}) {
            Waiting& pending = m_matches[styleIndex(style)];
            while (!pending.empty() && (bound == none || pending.front().to <= bound)) {
                mark(pending.front().from, pending.front().to, style);
                pending.popFront();
            }
        }
    }

    Landmarks<Position>& m_landmarks;
    Sheet<Position>& m_sheet;
    std::string_view m_whole;
    int m_depth;
    std::vector<Delimiter> m_open;
    std::array<Position, 14> m_bottoms;
    std::array<Waiting, 3> m_matches; // kept to be marked, by style: italic, bold, strikethrough
};

// One stretch of a run to be: adjacent stretches that look alike join into one run.
struct Piece {
    std::string_view text;
    std::uint8_t look; // style and code marks
    std::string_view link;
};

// Where the stretch of bytes marked `look` from `from` ends, at `limit` at the latest. Prose
// keeps one look for many bytes, so eight are compared at a time.
std::size_t endOfLook(const std::string& marks, std::size_t from, std::size_t limit, std::uint8_t look)
{
    const std::uint64_t eight = 0x0101010101010101ULL * look;
    for (std::uint64_t word = 0; from + 8 <= limit; from += 8) {
        std::memcpy(&word, marks.data() + from, 8);
        if (word != eight)
            break;
    }
    while (from < limit && static_cast<std::uint8_t>(marks[from]) == look)
        ++from;
    return from;
}

// The shown stretches of the text in order, each of one look and one link (a label's outermost).
template <typename Position, typename Visit>
void forEachPiece(const Sheet<Position>& sheet, std::string_view text, Visit&& visit)
{
    auto next = sheet.links.begin();
    const Link<Position>* link = nullptr;
    std::size_t i = 0;
    while (i < text.size()) {
        if (link && i >= link->end)
            link = nullptr;
        for (; next != sheet.links.end() && next->begin <= i; ++next)
            if (!link && i < next->end)
                link = &*next;
        std::size_t limit = link ? link->end : text.size();
        if (next != sheet.links.end())
            limit = std::min<std::size_t>(limit, next->begin);
        const std::uint8_t look = sheet.at(i);
        const std::size_t stop = endOfLook(sheet.marks, i + 1, limit, look);
        if (!(look & hiddenMark))
            visit(Piece{text.substr(i, stop - i), look,
                        link ? text.substr(link->destination, link->destinationLength) : std::string_view()});
        i = stop;
    }
}

bool alike(const Piece& a, const Piece& b)
{
    return a.look == b.look && a.link == b.link;
}

// Each shown piece (`onPiece`), and each run once it is whole (`onRun`, with its look, the length
// of its text and its link): adjacent pieces that look alike make one run.
template <typename Position, typename OnPiece, typename OnRun>
void forEachRun(const Sheet<Position>& sheet, std::string_view text, OnPiece&& onPiece, OnRun&& onRun)
{
    std::optional<Piece> current;
    std::size_t length = 0;
    std::string_view previousLink;
    const auto finish = [&] {
        if (!current)
            return;
        const bool isLink = !current->link.empty();
        const bool fresh = isLink && current->link != previousLink;
        onRun(static_cast<std::uint8_t>(current->look | (isLink ? linkMark : 0) | (fresh ? newLinkMark : 0)), length,
              current->link);
        previousLink = current->link;
    };
    forEachPiece(sheet, text, [&](const Piece& piece) {
        onPiece(piece);
        if (current && alike(*current, piece)) {
            length += piece.text.size();
            return;
        }
        finish();
        current = piece;
        length = piece.text.size();
    });
    finish();
}

// A length in the runs' shape: seven bits a byte, the lowest first, the top bit set on all but
// the last byte.
std::size_t lengthBytes(std::size_t length)
{
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7)
        ++bytes;
    return bytes;
}

void appendLength(std::string& shape, std::size_t length)
{
    for (; length >= 0x80; length >>= 7)
        shape += static_cast<char>((length & 0x7F) | 0x80);
    shape += static_cast<char>(length);
}

std::size_t readLength(std::string_view shape, std::size_t& at)
{
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<std::uint8_t>(shape[at++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return length;
    }
}

struct RunParts {
    std::string text;
    std::string shape;
    std::string destinations;
    std::size_t count = 0;
};

// The runs, every part made at its final size: a first pass measures them. The characters shown
// are gathered into the marks' own bytes, each written no later than where its mark was read.
template <typename Position>
RunParts runs(Sheet<Position>& sheet, std::string_view text)
{
    RunParts parts;
    std::size_t shapeSize = 0, destinationsSize = 0;
    forEachRun(
        sheet, text, [](const Piece&) {},
        [&](std::uint8_t look, std::size_t length, std::string_view link) {
            ++parts.count;
            shapeSize += 1 + lengthBytes(length);
            if (look & newLinkMark) {
                shapeSize += lengthBytes(link.size());
                destinationsSize += link.size();
            }
        });
    parts.shape.reserve(shapeSize);
    parts.destinations.reserve(destinationsSize);
    std::size_t written = 0;
    forEachRun(
        sheet, text,
        [&](const Piece& piece) {
            std::copy(piece.text.begin(), piece.text.end(), sheet.marks.begin() + static_cast<std::ptrdiff_t>(written));
            written += piece.text.size();
        },
        [&](std::uint8_t look, std::size_t length, std::string_view link) {
            parts.shape += static_cast<char>(look);
            appendLength(parts.shape, length);
            if (look & newLinkMark) {
                appendLength(parts.shape, link.size());
                parts.destinations += link;
            }
        });
    sheet.marks.resize(written);
    parts.text = std::move(sheet.marks);
    return parts;
}

template <typename Position>
RunParts read(std::string_view text)
{
    Sheet<Position> sheet(text.size());
    {
        // What the reading looks up is let go before the runs are made.
        Landmarks<Position> landmarks(text);
        Reader<Position>(landmarks, sheet, text, 0).read(0, text.size());
    }
    return runs(sheet, text);
}

} // namespace

InlineMarkdown::Runs::Iterator::Iterator(const Runs& runs, std::size_t at) : m_runs(&runs), m_at(at)
{
    read();
}

InlineMarkdown::Runs::Iterator& InlineMarkdown::Runs::Iterator::operator++()
{
    m_at = m_next;
    read();
    return *this;
}

void InlineMarkdown::Runs::Iterator::read()
{
    const std::string_view shape = m_runs->m_shape;
    if (m_at >= shape.size())
        return;
    std::size_t at = m_at;
    const auto look = static_cast<std::uint8_t>(shape[at++]);
    const std::size_t length = readLength(shape, at);
    if (look & newLinkMark) {
        const std::size_t destination = readLength(shape, at);
        m_run.link = std::string_view(m_runs->m_destinations).substr(m_destinationAt, destination);
        m_destinationAt += destination;
    } else if (!(look & linkMark)) {
        m_run.link = {};
    }
    m_run.text = std::string_view(m_runs->m_text).substr(m_textAt, length);
    m_textAt += length;
    m_run.bold = look & boldMark;
    m_run.italic = look & italicMark;
    m_run.strikethrough = look & strikeMark;
    m_run.code = look & codeMark;
    m_next = at;
}

InlineMarkdown::Runs InlineMarkdown::parse(std::string_view text)
{
    // Most texts of a reply (headings, table cells, list items) hold no byte where markup may
    // start: each is one plain run, made without a sheet, landmarks or a reader.
    if (findFirst(text, 0, isSpecial) == text.size()) {
        if (text.empty())
            return Runs();
        std::string shape(1, '\0');
        appendLength(shape, text.size());
        return Runs(std::string(text), std::move(shape), {}, 1);
    }
    RunParts parts = text.size() < std::numeric_limits<std::uint32_t>::max() ? read<std::uint32_t>(text)
                                                                             : read<std::size_t>(text);
    return Runs(std::move(parts.text), std::move(parts.shape), std::move(parts.destinations), parts.count);
}

std::vector<std::pair<std::size_t, std::size_t>> InlineMarkdown::codeSpans(std::string_view text)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    if (text.find('`') == std::string_view::npos)
        return spans;
    constexpr ByteClass isSkipped("\\`");
    Landmarks<std::size_t> landmarks(text);
    std::size_t i = findFirst(text, 0, isSkipped);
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
        i = findFirst(text, i, isSkipped);
    }
    return spans;
}

} // namespace tarvik
