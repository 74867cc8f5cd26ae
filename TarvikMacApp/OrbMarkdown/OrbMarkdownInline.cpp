#include "TarvikMacApp/OrbChart/OrbFormula.hpp"
#include "TarvikMacApp/OrbMarkdown/OrbMarkdown.hpp"
#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Text.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Replies come from a model: only web and mail addresses may open from them, never a file or one
// of this application's own links.
bool opensFromReply(std::string_view address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string scheme = tarvik::text::lowercased(address.substr(0, colon));
    return scheme == "http" || scheme == "https" || scheme == "mailto";
}

bool isDollarFormula(std::string_view inner)
{
    if (inner.empty() || inner.find('^') != std::string_view::npos || inner.find('\\') != std::string_view::npos)
        return true;
    // Only the first character's first code point counts, so the text is not split into characters.
    return !tarvik::text::isNumber(inner);
}

} // namespace

std::optional<std::string> TarvikOrbMarkdown::replace(std::string_view text, std::string_view open,
                                                      std::string_view close)
{
    std::optional<std::string> result;
    std::size_t cursor = 0;
    while (true) {
        const std::size_t opening = text.find(open, cursor);
        if (opening == std::string_view::npos)
            break;
        const std::size_t closing = text.find(close, opening + open.size());
        if (closing == std::string_view::npos)
            break;
        if (!result) {
            result.emplace();
            result->reserve(text.size());
        }
        result->append(text.substr(cursor, opening - cursor));
        *result += TarvikOrbFormula::inlineText(text.substr(opening + open.size(), closing - opening - open.size()));
        cursor = closing + close.size();
    }
    if (result)
        result->append(text.substr(cursor));
    return result;
}

std::optional<std::string> TarvikOrbMarkdown::replaceDollars(std::string_view text)
{
    if (text.find('$') == std::string_view::npos)
        return std::nullopt;
    // Dollar signs inside code spans are code, as in shell text such as `echo $HOME`: they pair
    // with nothing. Every span lies between the first backtick and the last, so when no sign
    // does, the spans need not be found.
    const std::size_t firstTick = text.find('`');
    const bool signAmongTicks = firstTick != std::string_view::npos &&
                                text.substr(firstTick, text.rfind('`') - firstTick).find('$') != std::string_view::npos;
    const auto spans = signAmongTicks ? tarvik::InlineMarkdown::codeSpans(text)
                                      : std::vector<std::pair<std::size_t, std::size_t>>{};
    std::vector<std::size_t> signs;
    std::size_t span = 0;
    for (std::size_t at = text.find('$'); at != std::string_view::npos; at = text.find('$', at + 1)) {
        while (span < spans.size() && spans[span].second <= at)
            ++span;
        if (span < spans.size() && spans[span].first <= at)
            continue;
        signs.push_back(at);
    }
    if (signs.size() < 2)
        return std::nullopt;
    std::string result;
    result.reserve(text.size());
    std::size_t cursor = 0;
    for (std::size_t pair = 0; pair + 1 < signs.size(); pair += 2) {
        const std::size_t first = signs[pair];
        const std::size_t second = signs[pair + 1];
        const std::string_view inner = text.substr(first + 1, second - first - 1);
        result.append(text.substr(cursor, first - cursor));
        if (isDollarFormula(inner))
            result += TarvikOrbFormula::inlineText(inner);
        else
            result.append("$").append(inner).append("$");
        cursor = second + 1;
    }
    result.append(text.substr(cursor));
    return result;
}

tarvik::views::Text TarvikOrbMarkdown::inlineText(std::string_view text)
{
    // Each step reads what the one before made, and most texts hold nothing any step changes: a
    // text is made anew only by a step that changes it.
    std::string_view replaced = text;
    std::string held;
    const auto take = [&](std::optional<std::string> changed) {
        if (changed) {
            held = std::move(*changed);
            replaced = held;
        }
    };
    // Both marks of formulas between marks begin with a backslash, which most texts lack.
    if (text.find('\\') != std::string_view::npos) {
        take(replace(replaced, "\\(", "\\)"));
        take(replace(replaced, "\\[", "\\]"));
    }
    take(replaceDollars(replaced));
    tarvik::views::Text read = tarvik::views::Text::markdown(replaced);
    const auto refused = [](const tarvik::views::TextRun& run) { return run.link && !opensFromReply(*run.link); };
    // Most texts link nowhere they may not: those are shown as read, without copying their runs
    // and making their text again.
    if (std::none_of(read.runs().begin(), read.runs().end(), refused))
        return read;
    std::vector<tarvik::views::TextRun> runs = read.runs();
    for (tarvik::views::TextRun& run : runs) {
        if (refused(run))
            run.link.reset();
    }
    return tarvik::views::Text(std::move(runs));
}
