/*
 * Reads a reply into a flat list of blocks. The text is cut into lines, and a loop offers each
 * line that isn't blank to BlockReaders::next, which either takes a whole block and moves the
 * index past it or leaves the line to the paragraph being gathered. Lines are views into the text,
 * which must stay unchanged while reading goes on; the finished blocks own their strings. For a
 * streamed reply, Reader::append runs the same loop over the unsettled tail and uses the restart
 * point it reports to settle blocks for good.
 */
#include "TarvikMacApp/OrbMarkdown/Characters.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <charconv>

using Block = TarvikOrbMarkdown::Block;
using tarvik::orb::trimmedWhitespace;

// The block factories all go through here, so fields that a kind does not use keep their defaults,
// and comparing two blocks of one kind depends only on what was put in.
Block Block::withText(Kind kind, std::string text)
{
    Block block;
    block.m_kind = kind;
    block.m_text = std::move(text);
    return block;
}

Block Block::heading(int level, std::string text)
{
    Block block = withText(Kind::heading, std::move(text));
    block.m_level = level;
    return block;
}

Block Block::bullet(std::vector<std::string> items)
{
    // The items share m_cells with a table's header; the kind says which of the two it holds.
    Block block = withText(Kind::bullet, {});
    block.m_cells = std::move(items);
    return block;
}

Block Block::numbered(std::vector<Item> items)
{
    Block block = withText(Kind::numbered, {});
    block.m_numbered = std::move(items);
    return block;
}

Block Block::code(std::optional<std::string> language, std::string body)
{
    Block block = withText(Kind::code, std::move(body));
    block.m_language = std::move(language);
    return block;
}

Block Block::table(std::vector<std::string> header, std::vector<std::vector<std::string>> rows)
{
    Block block = withText(Kind::table, {});
    block.m_cells = std::move(header);
    block.m_rows = std::move(rows);
    return block;
}

namespace {

// The lines of a reply. Every character of the newline set ends a line on its own, except that a
// carriage return and line feed together end one line, as written on some systems.
std::vector<std::string_view> replyLines(std::string_view text)
{
    // There is always at least one line: an empty text gives one empty line, and "a\n" gives "a"
    // and an empty one.
    std::vector<std::string_view> lines;
    // Nearly every break is a line feed: counting them first spares the list its regrowth.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        std::size_t breakLength = 0;
        // Line feed, vertical tab, form feed and carriage return are 0x0A to 0x0D. Lead bytes of
        // longer UTF-8 characters start at 0xC2, so ASCII and continuation bytes skip the costlier
        // lookup, and stepping one byte at a time cannot find a break in the middle of a
        // character.
        if (byte >= 0x0A && byte <= 0x0D)
            breakLength = byte == 0x0D && index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
        else if (byte >= 0xC2)
            breakLength = tarvik::text::lineBreakLength(text, index);
        if (breakLength == 0) {
            ++index;
            continue;
        }
        lines.push_back(text.substr(start, index - start));
        index += breakLength;
        start = index;
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool isRuleLine(std::string_view trimmed)
{
    // Three or more of the same mark and nothing else: "---" and "*****" count, while "--", "-*-"
    // and "- - -" do not.
    if (trimmed.size() < 3 || (trimmed.front() != '-' && trimmed.front() != '*'))
        return false;
    return trimmed.find_first_not_of(trimmed.front()) == std::string_view::npos;
}

// The text from the start of the first line to the end of the last, line ends kept as written.
std::string_view spanOfLines(const std::vector<std::string_view>& lines, std::size_t first, std::size_t last)
{
    if (first >= last)
        return {};
    // The pointers may be subtracted only because the lines were cut from one text. The break
    // after the last line is left out.
    const char* begin = lines[first].data();
    const char* end = lines[last - 1].data() + lines[last - 1].size();
    return {begin, static_cast<std::size_t>(end - begin)};
}

std::string joinedLines(const std::vector<std::string_view>& pieces, char separator)
{
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += pieces[i];
    }
    return joined;
}

} // namespace

bool TarvikOrbMarkdown::isSeparatorRow(std::string_view line)
{
    std::string_view trimmed = trimmedWhitespace(line);
    // The row must start with a bar; a closing bar is optional. Once the outer bars are off, only
    // dashes, colons, spaces and bars may remain, with at least one dash: "|---|:-:|" passes, "|
    // |" has no dash and "|||" has nothing left. The number of columns is not compared with the
    // header's.
    if (trimmed.empty() || trimmed.front() != '|')
        return false;
    const std::size_t first = trimmed.find_first_not_of('|');
    if (first == std::string_view::npos)
        return false;
    trimmed = trimmed.substr(first, trimmed.find_last_not_of('|') - first + 1);
    return trimmed.find_first_not_of("-: |") == std::string_view::npos && trimmed.find('-') != std::string_view::npos;
}

TarvikOrbMarkdown::Cells TarvikOrbMarkdown::cells(std::string_view line)
{
    std::string_view trimmed = trimmedWhitespace(line);
    // At most one bar is taken off each end, so an empty cell at the edge survives: "||a|" gives
    // an empty cell and "a". A line that is empty after this still gives one empty cell.
    if (!trimmed.empty() && trimmed.front() == '|')
        trimmed.remove_prefix(1);
    if (!trimmed.empty() && trimmed.back() == '|')
        trimmed.remove_suffix(1);
    Cells result;
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = trimmed.find('|', start);
        // For the last cell bar is npos, which makes the length far too large; substr cuts it at
        // the end of the line.
        result.emplace_back(trimmedWhitespace(trimmed.substr(start, bar - start)));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return result;
}

std::optional<std::string_view> TarvikOrbMarkdown::bulletBody(std::string_view trimmed)
{
    // The space belongs to the mark, which keeps "**bold**" and "-5" out of lists. The length is
    // in bytes, so "• " removes four.
    for (const std::string_view mark : {"- ", "* ", "+ ", "• "}) {
        if (trimmed.starts_with(mark))
            return trimmedWhitespace(trimmed.substr(mark.size()));
    }
    return std::nullopt;
}

std::optional<Block::Item> TarvikOrbMarkdown::numberedBody(std::string_view trimmed)
{
    std::size_t runEnd = 0;
    if (!trimmed.empty() && static_cast<unsigned char>(trimmed.front()) < 0x80) {
        // Plain digits, the usual case, without the cost of splitting into characters.
        while (runEnd < trimmed.size() && trimmed[runEnd] >= '0' && trimmed[runEnd] <= '9')
            ++runEnd;
        if (runEnd < trimmed.size() && static_cast<unsigned char>(trimmed[runEnd]) >= 0x80 && runEnd > 0) {
            for (const std::string_view character : tarvik::text::graphemes(trimmed.substr(runEnd))) {
                if (!tarvik::text::isNumber(character))
                    break;
                runEnd += character.size();
            }
        }
    } else {
        for (const std::string_view character : tarvik::text::graphemes(trimmed)) {
            if (!tarvik::text::isNumber(character))
                break;
            runEnd += character.size();
        }
    }
    if (runEnd == 0)
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + runEnd, number);
    // The parse must use up the whole run. from_chars reads ASCII digits only, so a run with other
    // number characters is refused, as is a number beyond 64 bits; such a line stays paragraph
    // text. "12) tea" gives 12 and "tea", but "12.5" fails at the check for a space below.
    if (error != std::errc() || end != trimmed.data() + runEnd)
        return std::nullopt;
    const std::string_view after = trimmed.substr(runEnd);
    if (!after.starts_with(". ") && !after.starts_with(") "))
        return std::nullopt;
    return Block::Item{number, std::string(trimmedWhitespace(after.substr(2)))};
}

std::vector<Block> TarvikOrbMarkdown::blocks(std::string_view text)
{
    return blocks(text, nullptr);
}

void TarvikOrbMarkdown::Reader::append(std::string_view piece)
{
    m_text += piece;
    // Everything after the settled part is read again, since a new piece can change any open
    // block. After "A\n\nB", A is settled and the end moves to 3; a next piece "C" reads only "BC"
    // and replaces the open paragraph B.
    const std::string_view tail = std::string_view(m_text).substr(m_settledEnd);
    std::optional<Restart> restart;
    m_open = TarvikOrbMarkdown::blocks(tail, &restart);
    m_bytesRead += tail.size();
    // With no restart point nothing can be settled yet, as while a fenced block is still waiting
    // for its end.
    if (!restart)
        return;
    // The restart counts blocks from the front of the open list. They are moved to the shared list
    // and then erased here, so none appears in both. The offset is relative to the tail, so it is
    // added to the settled end, not stored in its place.
    m_settled->insert(m_settled->end(), std::make_move_iterator(m_open.begin()),
                      std::make_move_iterator(m_open.begin() + static_cast<std::ptrdiff_t>(restart->blocks)));
    m_open.erase(m_open.begin(), m_open.begin() + static_cast<std::ptrdiff_t>(restart->blocks));
    m_settledEnd += restart->offset;
}

// Each reader is entered with the index at the first line of its block and leaves it at the first
// line it did not take. Each takes at least one line, which is what keeps the loop in blocks
// moving forward.
struct TarvikOrbMarkdown::BlockReaders {
    using Lines = std::vector<std::string_view>;

    // The block that starts at the line, with the index moved past it; nothing when the line is
    // paragraph text.
    static std::optional<Block> next(const Lines& lines, std::size_t& index)
    {
        // The line must not be blank, because front() is called on the trimmed text here and in
        // heading; blocks deals with blank lines first.
        const std::string_view trimmed = trimmedWhitespace(lines[index]);
        if (trimmed.starts_with("$$"))
            return math(lines, index);
        if (trimmed.starts_with("```"))
            return fenced(lines, index);
        if (isRuleLine(trimmed)) {
            ++index;
            return Block::rule();
        }
        if (auto block = heading(trimmed)) {
            ++index;
            return block;
        }
        // A line with a bar is a table only with a separator row right below it. In a streamed
        // reply the header therefore reads as a paragraph until that row arrives.
        if (trimmed.front() == '|' && index + 1 < lines.size() && isSeparatorRow(lines[index + 1]))
            return table(lines, index);
        // Starting a quote takes a space after the mark or a bare mark; once inside, quote also
        // accepts ">text".
        if (trimmed.starts_with("> ") || trimmed == ">")
            return quote(lines, index);
        if (const auto first = bulletBody(trimmed))
            return bullets(lines, index, *first);
        if (auto first = numberedBody(trimmed))
            return numbered(lines, index, std::move(*first));
        return std::nullopt;
    }

    // A formula on one line between "$$" marks, or over the lines up to the closing "$$".
    static Block math(const Lines& lines, std::size_t& index)
    {
        const std::string_view trimmed = trimmedWhitespace(lines[index]);
        // Five characters is the shortest formula on one line, "$$x$$", from which the substr
        // keeps one. A bare "$$" also ends with the marks, and the size test keeps it as the start
        // of a longer formula.
        if (trimmed.size() >= 5 && trimmed.ends_with("$$")) {
            ++index;
            return Block::math(std::string(trimmed.substr(2, trimmed.size() - 4)));
        }
        std::vector<std::string_view> formula;
        ++index;
        while (index < lines.size()) {
            const std::string_view line = trimmedWhitespace(lines[index]);
            ++index;
            if (line.ends_with("$$")) {
                if (line.size() > 2)
                    formula.push_back(line.substr(0, line.size() - 2));
                break;
            }
            // The index has already moved on, so this is the line just tested, kept with its
            // indentation. Without closing marks the formula runs to the end of the text.
            formula.push_back(lines[index - 1]);
        }
        return Block::math(joinedLines(formula, ' '));
    }

    // The lines between fences: a formula, a chart or code, as the fence's language says.
    static Block fenced(const Lines& lines, std::size_t& index)
    {
        // The inner trim removes indentation before the fence, the outer one the space after it,
        // so "  ``` swift" gives "swift".
        const std::string language(trimmedWhitespace(trimmedWhitespace(lines[index]).substr(3)));
        const std::size_t first = index + 1;
        std::size_t last = first;
        while (last < lines.size() && !trimmedWhitespace(lines[last]).starts_with("```"))
            ++last;
        // Steps over the closing fence if there is one. An unclosed fence takes the rest of the
        // text, so code still being streamed is already shown as code.
        index = last < lines.size() ? last + 1 : last;
        // Lowered for comparing only; the code block keeps the language as it was written.
        const std::string lowered = tarvik::text::lowercased(language);
        if (lowered == "math" || lowered == "latex" || lowered == "tex" || lowered == "equation")
            return Block::math(joinedLines({lines.begin() + first, lines.begin() + last}, '\n'));
        if (lowered == "chart" || lowered == "plot" || lowered == "graph")
            return Block::chart(joinedLines({lines.begin() + first, lines.begin() + last}, '\n'));
        // The code keeps its own line ends, so what is copied or saved is what was written.
        return Block::code(language.empty() ? std::nullopt : std::optional(language),
                           std::string(spanOfLines(lines, first, last)));
    }

    static std::optional<Block> heading(std::string_view trimmed)
    {
        if (trimmed.front() != '#')
            return std::nullopt;
        // A line of nothing but hashes gives npos, which the min turns into its length, and the
        // next test then refuses it. "## Plan" is level 2 with the text "Plan"; "#tag" has no
        // space and stays paragraph text.
        const std::size_t hashes = std::min(trimmed.find_first_not_of('#'), trimmed.size());
        if (hashes > 6 || hashes >= trimmed.size() || trimmed[hashes] != ' ')
            return std::nullopt;
        return Block::heading(static_cast<int>(hashes), std::string(trimmedWhitespace(trimmed.substr(hashes))));
    }

    // A header row, the separator row under it, and the rows that follow while they start with a bar.
    static Block table(const Lines& lines, std::size_t& index)
    {
        Cells header = cells(trimmedWhitespace(lines[index]));
        std::vector<Cells> rows;
        // Steps over the header and the separator row, whose presence next has checked.
        index += 2;
        while (index < lines.size()) {
            const std::string_view row = trimmedWhitespace(lines[index]);
            if (row.empty() || row.front() != '|')
                break;
            rows.push_back(cells(row));
            ++index;
        }
        return Block::table(std::move(header), std::move(rows));
    }

    static Block quote(const Lines& lines, std::size_t& index)
    {
        std::vector<std::string_view> quoted;
        while (index < lines.size()) {
            const std::string_view line = trimmedWhitespace(lines[index]);
            if (line.empty() || line.front() != '>')
                break;
            quoted.push_back(trimmedWhitespace(line.substr(1)));
            ++index;
        }
        return Block::quote(joinedLines(quoted, '\n'));
    }

    // An item goes on over lines indented by two spaces; a numbered line ends the list.
    static Block bullets(const Lines& lines, std::size_t& index, std::string_view first)
    {
        std::vector<std::string> items{std::string(first)};
        ++index;
        while (index < lines.size()) {
            const std::string_view line = trimmedWhitespace(lines[index]);
            // Tested before the indentation, so an indented "  - x" becomes another item of the
            // same flat list and is not joined to the one above.
            if (const auto item = bulletBody(line)) {
                items.emplace_back(*item);
            } else if (line.empty() || !lines[index].starts_with("  ") || numberedBody(line)) {
                break;
            } else {
                items.back().append(" ").append(line);
            }
            ++index;
        }
        return Block::bullet(std::move(items));
    }

    // An item goes on over lines indented by two spaces.
    static Block numbered(const Lines& lines, std::size_t& index, Block::Item first)
    {
        std::vector<Block::Item> items{std::move(first)};
        ++index;
        while (index < lines.size()) {
            const std::string_view line = trimmedWhitespace(lines[index]);
            if (auto item = numberedBody(line)) {
                items.push_back(std::move(*item));
            } else if (line.empty() || !lines[index].starts_with("  ")) {
                // A blank line or one without the indentation is left for the main loop, which
                // reads it afresh.
                break;
            } else {
                items.back().text.append(" ").append(line);
            }
            ++index;
        }
        return Block::numbered(std::move(items));
    }
};

std::vector<Block> TarvikOrbMarkdown::blocks(std::string_view text, std::optional<Restart>* restart)
{
    const std::vector<std::string_view> lines = replyLines(text);
    std::vector<Block> output;
    // Every block takes at least one line. Room for that many is only reserved, not touched, so
    // the blocks are moved into fresh memory once instead of at each regrowth, which in a reply
    // of a megabyte cost more than reading it.
    output.reserve(lines.size());
    std::vector<std::string_view> pending;
    // Joins the gathered lines into one paragraph with their breaks kept as line feeds, and adds
    // nothing if only white space is left.
    const auto flushParagraph = [&] {
        if (pending.empty())
            return;
        std::string joined = tarvik::text::trimmingWhitespaceAndNewlines(joinedLines(pending, '\n'));
        if (!joined.empty())
            output.push_back(Block::paragraph(std::move(joined)));
        pending.clear();
    };

    std::size_t index = 0;
    while (index < lines.size()) {
        if (trimmedWhitespace(lines[index]).empty()) {
            // Has to come before the restart point is recorded, so that output.size() counts the
            // paragraph this blank line ends. Later blank lines overwrite the point, so the last
            // one wins; blank lines inside a fence are taken by its reader and never get here.
            flushParagraph();
            ++index;
            // Nothing reads back past a blank line between blocks; one that a line follows is
            // where a reader may start again.
            if (restart && index < lines.size())
                *restart = Restart{static_cast<std::size_t>(lines[index].data() - text.data()), output.size()};
            continue;
        }
        const std::size_t start = index;
        if (auto block = BlockReaders::next(lines, index)) {
            // The gathered lines stand above the new block, so they go out first to keep the
            // reply's order.
            flushParagraph();
            output.push_back(std::move(*block));
        } else {
            pending.push_back(lines[start]);
            ++index;
        }
    }
    // The text may end without a blank line, which would otherwise lose its last paragraph.
    flushParagraph();
    return output;
}
