#include "TarvikServices/Records/AgentText.hpp"

#include "TarvikPlatform/InlineMarkdown.hpp"
#include "TarvikPlatform/Text.hpp"

using Segment = TarvikAgentText::Segment;

namespace {

// Positions count user-perceived characters, so "[" followed by a combining mark is not a bracket.
struct Characters {
    std::vector<std::string_view> clusters;

    bool isAt(std::size_t i, std::string_view c) const { return i < clusters.size() && clusters[i] == c; }
    bool startsPair(std::size_t i, std::string_view c) const { return isAt(i, c) && isAt(i + 1, c); }
    std::string join(std::size_t from, std::size_t to) const
    {
        std::string out;
        for (std::size_t i = from; i < to; ++i)
            out.append(clusters[i]);
        return out;
    }
};

} // namespace

std::vector<Segment> TarvikAgentText::segments(std::string_view text)
{
    // Without two brackets in a row there is no tag, and the text is one stretch of markdown: most
    // texts, such as a long reply revealed step by step, are then not cut into characters at all.
    if (text.find("[[") == std::string_view::npos)
        return text.empty() ? std::vector<Segment>{} : std::vector<Segment>{Segment::markdown(std::string(text))};
    const Characters chars{tarvik::text::graphemes(text)};
    const std::size_t end = chars.clusters.size();
    std::vector<Segment> result;
    std::size_t p = 0;
    while (p < end) {
        if (chars.startsPair(p, "[")) {
            std::size_t close = p + 2;
            while (close < end && !chars.startsPair(close, "]"))
                ++close;
            if (close < end) {
                if (close > p + 2)
                    result.push_back(Segment::outline(chars.join(p + 2, close)));
                p = close + 2;
            } else {
                result.push_back(Segment::markdown(chars.join(p, p + 1)));
                p += 1;
            }
            continue;
        }
        std::size_t q = p + 1;
        while (q < end && !chars.startsPair(q, "["))
            ++q;
        result.push_back(Segment::markdown(chars.join(p, q)));
        p = q;
    }
    return result;
}

std::vector<std::string> TarvikAgentText::outlineSpans(std::string_view text)
{
    std::vector<std::string> spans;
    for (auto& segment : segments(text))
        if (segment.kind == Segment::Kind::outline)
            spans.push_back(std::move(segment.text));
    return spans;
}

std::string TarvikAgentText::plain(std::string_view text)
{
    std::string out;
    for (const auto& segment : segments(text))
        out += segment.kind == Segment::Kind::outline
                   ? segment.text
                   : std::string(tarvik::InlineMarkdown::parse(segment.text).plainText());
    return out;
}
