/*
 * Turns a request's paging wishes into a first row and an optional count, and builds the two parts
 * of a paged answer: its Content-Range text and its JSON array. Header and query items go through
 * one strict number parser, but a malformed header is ignored while a malformed item is refused.
 * Rows are counted from 0 and ranges include their last row.
 */
#include "TarvikBackend/Pages.hpp"

#include "TarvikBackend/Refusal.hpp"

#include <algorithm>
#include <charconv>
#include <limits>

namespace tarvik::backend {
namespace {

// The whole text must be digits: from_chars stops at the first other character, so "12x" fails the
// end-pointer check, and a value too large for 64 bits fails on its error code. It does accept a
// minus sign, hence the test for negatives.
std::optional<std::int64_t> rowNumber(std::string_view text)
{
    std::int64_t number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || number < 0)
        return std::nullopt;
    return number;
}

} // namespace

RowWindow requestedRows(const ServerRequest& request)
{
    std::int64_t first = 0;
    std::optional<std::int64_t> last;
    const auto unit = request.header("range-unit");
    if (const auto range = request.header("range"); range && (!unit || *unit == "items")) {
        // Any other form of the header is ignored, as HTTP lets a server do.
        const auto dash = range->find('-');
        const auto from = dash == std::string::npos ? std::nullopt : rowNumber(range->substr(0, dash));
        const auto to = from ? rowNumber(range->substr(dash + 1)) : std::nullopt;
        // "5-" is an open range, recognised by the dash being the last character; "-5" has no
        // first row and is ignored.
        if (from && (to || dash + 1 == range->size())) {
            if (to && *to < *from)
                throw Refusal{416,
                              "PGRST103",
                              "Requested range not satisfiable",
                              "The range " + *range + " ends before it starts.",
                              {{"Content-Range", "*/*"}}};
            first = *from;
            last = to;
        }
    }
    const auto item = [&](const char* name) -> std::optional<std::int64_t> {
        const auto text = request.queryItem(name);
        if (!text)
            return std::nullopt;
        const auto number = rowNumber(*text);
        if (!number)
            throw Refusal{400, "PGRST100", "failed to parse " + std::string(name) + " (" + *text + ")",
                          "It must be a whole number, 0 or more."};
        return number;
    };
    // The later start wins; offset is not added to the range's start.
    if (const auto offset = item("offset"))
        first = std::max(first, *offset);
    // With range 10-19, offset 15 and limit 3, first is 15 and last is min(19, 17) = 17, giving 3
    // rows.
    if (const auto limit = item("limit")) {
        if (*limit == 0)
            return {first, 0};
        if (*limit - 1 <= std::numeric_limits<std::int64_t>::max() - first)
            last = std::min(last.value_or(std::numeric_limits<std::int64_t>::max()), first + *limit - 1);
    }
    if (!last)
        return {first, std::nullopt};
    // An offset beyond the range's end gives a negative difference, which becomes an empty window:
    // range 10-19 with offset 25 counts 0.
    return {first, std::max<std::int64_t>(0, *last - first + 1)};
}

std::string contentRange(std::int64_t first, std::size_t rows, std::optional<std::int64_t> total)
{
    const std::string range =
        rows > 0 ? std::to_string(first) + "-" + std::to_string(first + static_cast<std::int64_t>(rows) - 1) : "*";
    return range + "/" + (total ? std::to_string(*total) : "*");
}

bool PageText::add(std::string_view row)
{
    // The two added bytes are the comma and the closing bracket. With a limit of 10, three rows of
    // "{}" fit exactly.
    if (m_rows > 0 && m_text.size() + 1 + row.size() + 1 > m_bytes)
        return false;
    if (m_rows > 0)
        m_text += ',';
    m_text += row;
    ++m_rows;
    return true;
}

// Moves the text out, so the page is spent afterwards; without rows the result is "[]".
std::string PageText::finish() &&
{
    m_text += ']';
    return std::move(m_text);
}

} // namespace tarvik::backend
