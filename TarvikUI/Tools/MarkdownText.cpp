/*
 * Turns markdown into a column of rows in two steps: `parse` sorts each trimmed, non-blank line
 * into a kind by its first characters, and `view` draws one such line. Inline markup stays in the
 * line's text until drawing, when `inlineText` reads it and drops links that are not web
 * addresses. `body` joins the two and caps the number of rows. No state passes from one line to
 * the next, so each line is read on its own.
 */
#include "TarvikUI/Tools/MarkdownText.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikServices/Toolbox/ToolArtifact.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Stacks.hpp"

#include <charconv>
#include <optional>

using namespace tarvik::views;
using Line = TarvikMarkdownText::Line;

namespace {

bool beginsWith(std::string_view text, std::string_view prefix)
{
    // `substr` stops at the end of the text, so a text shorter than the prefix simply compares
    // unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// A whole decimal integer with an optional sign that fits 64 bits.
std::optional<std::int64_t> wholeInteger(std::string_view text)
{
    // One sign is set aside and the rest must be digits, so "+-5" and a lone "-" are refused.
    const std::string_view digits = beginsWith(text, "+") || beginsWith(text, "-") ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // `from_chars` reads a minus sign but not a plus, so only the plus is removed. Numbers too
    // large for 64 bits come back as an error and give no value.
    if (beginsWith(text, "+"))
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

Line readLine(const std::string& line)
{
    if (beginsWith(line, "---") || beginsWith(line, "***"))
        return Line::rule();
    if (beginsWith(line, "#")) {
        // The number of leading "#" is the level: "## Setup" gives level 2 and "Setup". A line of
        // nothing but "#" becomes an empty heading with its length as the level.
        const std::size_t level = line.find_first_not_of('#');
        if (level == std::string::npos)
            return Line::heading("", static_cast<std::int64_t>(line.size()));
        return Line::heading(tarvik::text::trimmingWhitespace(std::string_view(line).substr(level)),
                             static_cast<std::int64_t>(level));
    }
    // Each mark includes its space, so "-5" is not a bullet. The marks differ in byte length,
    // hence the cut by `mark.size()`.
    for (const std::string_view mark : {"- ", "* ", "\xE2\x80\xA2 "})
        if (beginsWith(line, mark))
            return Line::bullet(tarvik::text::trimmingWhitespace(std::string_view(line).substr(mark.size())));
    // Only the first full stop counts, and a space must follow it. "12. Boil" has its stop at 2
    // and gives number 12 with the text from position 4, "Boil"; "3.14 m" stays a body line.
    if (const std::size_t stop = line.find('.'); stop != std::string::npos)
        if (const auto number = wholeInteger(std::string_view(line).substr(0, stop));
            number && stop + 1 < line.size() && line[stop + 1] == ' ')
            return Line::numbered(line.substr(stop + 2), *number);
    return Line::body(line);
}

} // namespace

std::vector<Line> TarvikMarkdownText::parse(std::string_view markdown, std::size_t limit)
{
    std::vector<Line> lines;
    for (const std::string_view piece : tarvik::text::lines(markdown)) {
        // The limit counts lines kept, so blank ones do not use it up, and reading ends as soon as
        // it is reached.
        if (lines.size() >= limit)
            break;
        const std::string line = tarvik::text::trimmingWhitespace(piece);
        if (!line.empty())
            lines.push_back(readLine(line));
    }
    return lines;
}

Text TarvikMarkdownText::inlineText(const std::string& text)
{
    std::vector<TextRun> runs = Text::markdown(text).runs();
    // Only the link is cleared; the run stays, so its words and styling remain.
    for (TextRun& run : runs)
        if (run.link && !tarvik::isWebAddress(*run.link))
            run.link.reset();
    return Text(std::move(runs));
}

View TarvikMarkdownText::view(ViewContext& context, const Line& line) const
{
    using Colors = TarvikTokens::Colors;
    using Typography = TarvikTokens::Typography;
    const Color primary = tarvik::themed(context, Colors::textPrimary());
    const auto wide = [](View row) { return row.frame({.maxWidth = infinity, .alignment = Alignment::leading}); };
    const auto bodyText = [&] { return inlineText(line.text).font(Typography::body()).foregroundColor(primary); };
    switch (line.kind) {
    case Line::Kind::heading: {
        // Levels past 2 share one font, and only the first two levels get extra room above.
        const Font font = line.value <= 1   ? Typography::title()
                          : line.value == 2 ? Typography::rowTitle()
                                            : Typography::sectionLabel();
        return wide(View(inlineText(line.text).font(font).foregroundColor(primary)))
            .padding(EdgeInsets{.top = line.value <= 2 ? 8.0 : 0.0});
    }
    case Line::Kind::bullet:
        // The row aligns to the top, so the dot stays by the first line when the text wraps; its
        // top padding lowers it towards the middle of that line.
        return wide(HStack({.alignment = VerticalAlignment::top, .spacing = 8},
                           {Circle()
                                .fill(tarvik::themed(context, Colors::textTertiary()))
                                .frame({.width = 4, .height = 4})
                                .padding(EdgeInsets{.top = 7}),
                            bodyText()}));
    case Line::Kind::numbered:
        // The number shown is the one in the text, not a running count, so a list that starts at 5
        // shows 5.
        return wide(HStack({.alignment = VerticalAlignment::top, .spacing = 8},
                           {Text(std::to_string(line.value) + ".")
                                .font(Typography::body())
                                .monospacedDigit()
                                .foregroundColor(tarvik::themed(context, Colors::textTertiary())),
                            bodyText()}));
    case Line::Kind::rule:
        return Rectangle()
            .fill(tarvik::themed(context, Colors::separator()))
            .frame({.height = 1, .maxWidth = infinity})
            .padding(EdgeInsets{.top = 4, .bottom = 4});
    case Line::Kind::body: return wide(bodyText());
    }
    return EmptyView();
}

View TarvikMarkdownText::body(ViewContext& context) const
{
    std::vector<View> rows;
    // A negative limit must be stopped before the cast to `size_t`, which would turn it into a
    // huge one.
    if (limit > 0) {
        const auto lines = parse(markdown, static_cast<std::size_t>(limit));
        for (std::size_t i = 0; i < lines.size(); ++i)
            rows.push_back(view(context, lines[i]).id(static_cast<long long>(i)));
    }
    return VStack({.alignment = HorizontalAlignment::leading, .spacing = 8}, std::move(rows))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .textSelection(TextSelectability::enabled);
}
