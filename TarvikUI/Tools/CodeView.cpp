#include "TarvikUI/Tools/CodeView.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Bundle/L10n.hpp"
#include "TarvikUI/DesignSystem/Haptics.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/Tools/CodeTone.hpp"
#include "TarvikViews/Controls.hpp"
#include "TarvikViews/Image.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <algorithm>
#include <array>
#include <set>

using namespace tarvik::views;

namespace {

namespace text = tarvik::text;
using Colors = TarvikTokens::Colors;
using Kind = TarvikCodeLine::Kind;

constexpr double codeSize = 12;
// The advance of one character of the monospaced face (DejaVu Sans Mono) at the code size.
constexpr double codeAdvance = codeSize * 0.6021;

bool isWordCharacter(std::string_view character)
{
    if (character.size() == 1) {
        const char c = character.front();
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return text::isLetter(character);
}

// The keywords of a set by their first byte, so that telling a word from a keyword takes a few
// comparisons of short strings at most. Each thread keeps the table of the set it used last.
class KeywordTable {
public:
    static const KeywordTable& of(const std::set<std::string, std::less<>>& keywords)
    {
        thread_local const void* made = nullptr;
        thread_local KeywordTable table;
        if (made != &keywords) {
            table = KeywordTable();
            // The set's strings are static and outlive the views.
            for (const std::string& keyword : keywords)
                table.m_byFirst[static_cast<unsigned char>(keyword.front())].emplace_back(keyword);
            made = &keywords;
        }
        return table;
    }

    bool contains(std::string_view word) const
    {
        for (const std::string_view keyword : m_byFirst[static_cast<unsigned char>(word.front())])
            if (keyword == word)
                return true;
        return false;
    }

private:
    std::array<std::vector<std::string_view>, 256> m_byFirst;
};

// A line of plain ASCII without carriage returns, the common case: one character per byte, so
// it needs no segmentation.
class AsciiCharacters {
public:
    explicit AsciiCharacters(std::string_view line) : m_line(line) {}
    // It looks into the line, which must outlive it.
    explicit AsciiCharacters(std::string&&) = delete;

    static bool fit(std::string_view line)
    {
        return std::none_of(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == '\r'; });
    }
    std::size_t count() const { return m_line.size(); }
    // The offset of character `index`, or the line's length past the last.
    std::size_t offset(std::size_t index) const { return std::min(index, m_line.size()); }
    // Whether character `index` is this one byte.
    bool is(std::size_t index, char c) const { return m_line[index] == c; }
    bool isWord(std::size_t index) const
    {
        const char c = m_line[index];
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

private:
    std::string_view m_line;
};

// Any other line, as its user-perceived characters, each given by the offset where it starts.
class GraphemeCharacters {
public:
    explicit GraphemeCharacters(std::string_view line) : m_line(line)
    {
        for (const std::string_view character : text::graphemes(line))
            m_starts.push_back(std::size_t(character.data() - line.data()));
    }
    explicit GraphemeCharacters(std::string&&) = delete;

    std::size_t count() const { return m_starts.size(); }
    std::size_t offset(std::size_t index) const { return index < m_starts.size() ? m_starts[index] : m_line.size(); }
    bool is(std::size_t index, char c) const { return (*this)[index] == std::string_view(&c, 1); }
    bool isWord(std::size_t index) const { return isWordCharacter((*this)[index]); }

private:
    std::string_view operator[](std::size_t index) const
    {
        const std::size_t at = offset(index);
        return m_line.substr(at, offset(index + 1) - at);
    }

    std::string_view m_line;
    std::vector<std::size_t> m_starts;
};

template <class Characters>
std::vector<TarvikCodeLine::Run> tokenize(std::string_view line, const TarvikSourceLanguage& language,
                                          const Characters& characters)
{
    const std::optional<std::string_view> comment = language.lineComment();
    const KeywordTable& keywords = KeywordTable::of(language.keywords());
    const std::size_t count = characters.count();
    std::vector<TarvikCodeLine::Run> runs;
    runs.reserve(8);
    // The runs are consecutive pieces of the line: a plain run is whatever lies between the others.
    std::size_t plainStart = 0;
    const auto add = [&](std::size_t start, std::size_t end, Kind kind) {
        runs.push_back({line.substr(start, end - start), kind});
    };
    const auto push = [&](std::size_t start, std::size_t end, Kind kind) {
        if (plainStart < start)
            add(plainStart, start, Kind::plain);
        add(start, end, kind);
        plainStart = end;
    };
    for (std::size_t i = 0; i < count;) {
        const std::size_t at = characters.offset(i);
        if (comment && line[at] == comment->front() && line.substr(at).starts_with(*comment)) {
            push(at, line.size(), Kind::comment);
            return runs;
        }
        if (characters.is(i, '"')) {
            // A backslash takes the character after it into the literal unexamined.
            std::size_t j = i + 1;
            while (j < count) {
                if (characters.is(j, '\\')) {
                    j += 2;
                    continue;
                }
                if (characters.is(j++, '"'))
                    break;
            }
            j = std::min(j, count);
            push(at, characters.offset(j), Kind::string);
            i = j;
            continue;
        }
        if (!characters.isWord(i)) {
            ++i;
            continue;
        }
        // A word runs to the next character that is not a letter or "_".
        std::size_t j = i + 1;
        while (j < count && characters.isWord(j))
            ++j;
        const std::size_t end = characters.offset(j);
        const std::string_view word = line.substr(at, end - at);
        if (keywords.contains(word))
            push(at, end, Kind::keyword);
        i = j;
    }
    if (plainStart < line.size())
        add(plainStart, line.size(), Kind::plain);
    return runs;
}

} // namespace

std::vector<TarvikCodeLine::Run> TarvikCodeLine::runs(std::string_view line, const TarvikSourceLanguage& language)
{
    if (line.empty())
        return {};
    if (AsciiCharacters::fit(line))
        return tokenize(line, language, AsciiCharacters(line));
    return tokenize(line, language, GraphemeCharacters(line));
}

std::vector<TextRun> TarvikCodeLine::attributed(const ViewContext& context) const
{
    std::vector<TextRun> styled;
    for (const Run& run : runs(line, language)) {
        const TarvikCodeTone tone = run.kind == Kind::keyword   ? TarvikCodeTone::strong
                                    : run.kind == Kind::string  ? TarvikCodeTone::quiet
                                    : run.kind == Kind::comment ? TarvikCodeTone::faint
                                                                : TarvikCodeTone::plain;
        styled.push_back(tarvikCodeRun(std::string(run.text), tone, context));
    }
    return styled;
}

View TarvikCodeLine::body(ViewContext& context) const
{
    return Text(attributed(context))
        .font(Font::system(codeSize, Font::Weight::regular, Font::Design::monospaced))
        .fixedSize(false, true);
}

struct TarvikCodeView::Shown {
    TarvikSourceFile file;
    Lines lines;
    std::size_t widest = 0; // characters of the longest line

    explicit Shown(TarvikSourceFile given) : file(std::move(given)), lines(TarvikCodeView::lines(file.contents))
    {
        for (const std::string_view line : lines.lines) {
            // A line cannot hold more characters than bytes, so only longer ones need counting.
            if (line.size() > widest)
                widest = std::max(widest, text::graphemeCount(line));
        }
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
};

TarvikCodeView::TarvikCodeView(TarvikSourceFile file) : m_shown(std::make_shared<const Shown>(std::move(file)))
{}

const TarvikSourceFile& TarvikCodeView::file() const
{
    return m_shown->file;
}

TarvikCodeView::Lines TarvikCodeView::lines(std::string_view contents)
{
    Lines result;
    std::string_view shown = contents;
    if (shown.size() > maximumBytes) {
        // Cut before the last line break that fits, so that no line is shown in part.
        // A first line longer than the bound is cut at a character boundary instead.
        std::size_t end = contents.substr(0, maximumBytes).find_last_of("\r\n");
        if (end == std::string_view::npos) {
            end = maximumBytes;
            while (end > 0 && (static_cast<unsigned char>(contents[end]) & 0xC0) == 0x80)
                --end;
        }
        shown = contents.substr(0, end);
        result.truncated = true;
    }
    std::size_t start = 0;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        if (shown[at] != '\n' && shown[at] != '\r')
            continue;
        result.lines.push_back(shown.substr(start, at - start));
        if (shown[at] == '\r' && at + 1 < shown.size() && shown[at + 1] == '\n')
            ++at;
        start = at + 1;
        if (result.lines.size() == maximumLines) {
            result.truncated = true;
            return result;
        }
    }
    result.lines.push_back(shown.substr(start));
    return result;
}

double TarvikCodeView::numberWidth(std::size_t lineCount)
{
    const std::size_t digits = std::to_string(lineCount).size();
    return double(std::max<std::size_t>(digits, 2)) * 9 + 14;
}

bool TarvikCodeView::hasLongLine(const std::vector<std::string_view>& lines)
{
    // A line of at most `wrapLength` bytes cannot hold more characters than that.
    return std::any_of(lines.begin(), lines.end(), [](std::string_view line) {
        return line.size() > wrapLength && text::graphemeCount(line) > wrapLength;
    });
}

View TarvikCodeView::body(ViewContext& context) const
{
    const auto shown = m_shown;
    const auto wraps = context.state<bool>("wraps", false);
    const bool wrapping = wraps.get();
    const TarvikSourceLanguage language = shown->file.language();
    const std::size_t count = shown->lines.lines.size();
    const double numberColumn = numberWidth(count);
    const Color numberColour = tarvik::themed(context, Colors::textTertiary());

    View rows = ForEachIndexed(
        count + (shown->lines.truncated ? 1 : 0), [](std::size_t index) { return std::to_string(index); },
        [shown, language, wrapping, numberColumn, numberColour, count](std::size_t index) -> View {
            if (index == count)
                return Text(TarvikL10n::s("code.truncated"))
                    .font(TarvikTokens::Typography::caption())
                    .foregroundColor(numberColour)
                    .padding(EdgeInsets{.top = 8, .leading = numberColumn + 10})
                    .frame({.maxWidth = infinity, .alignment = Alignment::leading});
            View line = View(TarvikCodeLine(std::string(shown->lines.lines[index]), language));
            line = wrapping ? line.frame({.maxWidth = infinity, .alignment = Alignment::leading}) : line.fixedSize();
            return HStack({.alignment = VerticalAlignment::top, .spacing = 0},
                          {Text(std::to_string(index + 1))
                               .font(Font::system(11, Font::Weight::regular, Font::Design::monospaced))
                               .foregroundColor(numberColour)
                               .frame({.width = numberColumn, .alignment = Alignment::trailing})
                               .accessibilityHidden(),
                           Spacer(10).frame({.width = 10}), line})
                .padding(Edge::vertical, 1)
                .frame({.maxWidth = infinity, .alignment = Alignment::leading});
        });
    View content = LazyVStack({.alignment = HorizontalAlignment::leading, .spacing = 0}, {rows})
                       .padding(EdgeInsets{.top = 12, .bottom = 12, .trailing = 16})
                       .textSelection(TextSelectability::enabled);
    // Unwrapped, the scroll width comes from the longest line, not from the rows built so far: the
    // code font is monospaced, so its width follows from its characters.
    if (!wrapping)
        content = content.frame({.minWidth = numberColumn + 10 + double(shown->widest) * codeAdvance + 16,
                                 .alignment = Alignment::topLeading});
    // Unwrapped, the lines scroll sideways together; the vertical scroll view stays innermost so
    // that it is the one whose visible part decides which lines are built.
    const View scroll = wrapping ? ScrollView({.axis = Axis::vertical, .showsIndicators = true}, content)
                                 : ScrollView({.axis = Axis::horizontal, .showsIndicators = true},
                                              ScrollView({.axis = Axis::vertical, .showsIndicators = true}, content));

    const std::string& path = shown->file.path;
    const View toggle = Button([wraps] { wraps.set(!wraps.get()); },
                               SystemImage(wrapping ? "text.alignleft" : "arrow.turn.down.left")
                                   .font(Font::system(14, Font::Weight::semibold))
                                   .foregroundColor(tarvik::themed(context, Colors::textPrimary()))
                                   .frame({.width = 28, .height = 28})
                                   .contentShape(Rectangle()))
                            .buttonStyle(TarvikPlainButtonStyle(TarvikFeedback::press))
                            .accessibilityLabel(TarvikL10n::s(wrapping ? "code.wrap.off" : "code.wrap.on"))
                            .id("code.wrap");
    const View header = HStack({.spacing = 8}, {Text(path)
                                                    .font(TarvikTokens::Typography::caption())
                                                    .foregroundColor(tarvik::themed(context, Colors::textSecondary()))
                                                    .lineLimit(1)
                                                    .truncationMode(TruncationMode::head),
                                                Spacer(0),
                                                Text(TarvikL10n::s("code.lines", {static_cast<long long>(count)}))
                                                    .font(TarvikTokens::Typography::caption())
                                                    .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                                                toggle})
                            .padding(EdgeInsets{.top = 8, .leading = 16, .bottom = 8, .trailing = 16})
                            .frame({.maxWidth = infinity})
                            .background(View(tarvik::themed(context, Colors::sheet())))
                            .overlay(
                                Rectangle().fill(tarvik::themed(context, Colors::separator())).frame({.height = 1}),
                                Alignment::bottom);

    const std::string name = shown->file.fileName();
    // A sheet sized by its content gives the file most of the window rather than its first rows.
    return VStack({.spacing = 0},
                  {header,
                   scroll.frame({.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading})})
        .frame({.idealWidth = 640, .maxWidth = infinity, .idealHeight = 900, .maxHeight = infinity})
        .background(View(tarvik::themed(context, Colors::canvas())))
        .navigationTitle(name.empty() ? path : name)
        .onAppear([wraps, shown] { wraps.set(hasLongLine(shown->lines.lines)); });
}
