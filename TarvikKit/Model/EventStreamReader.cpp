#include "TarvikKit/Model/EventStreamReader.hpp"

#include "TarvikPlatform/Text.hpp"

#include <array>
#include <cstring>

namespace {

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmingSpacesAndTabs(std::string_view text)
{
    while (!text.empty() && isSpaceOrTab(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpaceOrTab(text.back()))
        text.remove_suffix(1);
    return text;
}

// The first place at or after `from` where `lead` starts something `accepts` takes, or the text's
// size. memchr skips the text between candidates in large steps.
template <class Accepts>
std::size_t findStarting(std::string_view text, char lead, std::size_t from, Accepts accepts)
{
    while (from < text.size()) {
        const void* found = std::memchr(text.data() + from, lead, text.size() - from);
        if (!found)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (accepts(at))
            return at;
        from = at + 1;
    }
    return text.size();
}

// Finds the newline characters of a text from left to right. Every byte that can start one is
// looked for with memchr and its next place remembered, so a text pays one fast pass for each
// such byte it seldom holds rather than a look at every byte.
class LineBreaks {
public:
    explicit LineBreaks(std::string_view text) : m_text(text)
    {
        for (std::size_t i = 0; i < m_next.size(); ++i)
            m_next[i] = find(startBytes[i], 0);
    }

    struct Break {
        std::size_t at;
        std::size_t length;
    };

    // The first newline character at or after `from` that ends before `end`, or {end, 0}.
    Break next(std::size_t from, std::size_t end)
    {
        Break first{end, 0};
        for (std::size_t i = 0; i < m_next.size(); ++i) {
            if (m_next[i] < from)
                m_next[i] = find(startBytes[i], from);
            if (m_next[i] < first.at)
                first = {m_next[i], tarvik::text::lineBreakLength(m_text, m_next[i])};
        }
        return first;
    }

private:
    // U+000A to U+000D, and the lead bytes of U+0085, U+2028 and U+2029.
    static constexpr std::array<char, 6> startBytes = {'\n', '\r', '\v', '\f', '\xC2', '\xE2'};

    // The first place at or after `from` where a newline character starts with `byte`.
    std::size_t find(char byte, std::size_t from) const
    {
        return findStarting(m_text, byte, from,
                            [this](std::size_t at) { return tarvik::text::lineBreakLength(m_text, at) > 0; });
    }

    std::string_view m_text;
    std::array<std::size_t, startBytes.size()> m_next{};
};

// The first place of `separator` at or after `from`, or npos.
std::size_t find(std::string_view text, std::string_view separator, std::size_t from)
{
    const auto startsSeparator = [&](std::size_t candidate) { return text.substr(candidate).starts_with(separator); };
    const std::size_t at = findStarting(text, separator.front(), from, startsSeparator);
    return at == text.size() ? std::string_view::npos : at;
}

// The payloads of the "data:" lines of the event block that spans [start, end) of the text.
void collectPayloads(std::string_view text, std::size_t start, std::size_t end, LineBreaks& breaks,
                     std::vector<std::string_view>& payloads)
{
    while (true) {
        const LineBreaks::Break lineEnd = breaks.next(start, end);
        const std::string_view line = text.substr(start, lineEnd.at - start);
        // A comparison of fixed length, which the compiler does in place: it runs for every line.
        if (line.size() >= 5 && std::memcmp(line.data(), "data:", 5) == 0) {
            const std::string_view payload = trimmingSpacesAndTabs(line.substr(5));
            if (!payload.empty() && payload != "[DONE]")
                payloads.push_back(payload);
        }
        if (lineEnd.length == 0)
            return;
        start = lineEnd.at + lineEnd.length;
    }
}

} // namespace

const std::vector<std::string_view>& TarvikEventStreamReader::accept(std::string_view chunk)
{
    m_buffer.erase(0, m_consumed);
    m_buffer.append(chunk);
    m_payloads.clear();
    const std::string_view buffer = m_buffer;
    LineBreaks breaks(buffer);
    std::size_t start = 0;
    // Once no "\n\n" is left, none appears until more text comes, so stop looking for one.
    bool mayHoldDoubleLineFeed = true;
    while (true) {
        std::size_t end = std::string_view::npos;
        std::size_t separator = 0;
        if (mayHoldDoubleLineFeed) {
            end = find(buffer, "\n\n", start);
            separator = 2;
            mayHoldDoubleLineFeed = end != std::string_view::npos;
        }
        if (end == std::string_view::npos) {
            end = find(buffer, "\r\n\r\n", start);
            separator = 4;
        }
        if (end == std::string_view::npos)
            break;
        collectPayloads(buffer, start, end, breaks, m_payloads);
        start = end + separator;
    }
    m_consumed = start;
    return m_payloads;
}
