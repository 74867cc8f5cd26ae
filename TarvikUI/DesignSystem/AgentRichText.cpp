#include "TarvikUI/DesignSystem/AgentRichText.hpp"

#include "TarvikPlatform/Text.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/Wrap.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using Segment = TarvikAgentRichText::Segment;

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

std::vector<Segment> TarvikAgentRichText::segments(std::string_view text)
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

std::vector<std::string> TarvikAgentRichText::outlineSpans(std::string_view text)
{
    std::vector<std::string> spans;
    for (auto& segment : segments(text))
        if (segment.kind == Segment::Kind::outline)
            spans.push_back(std::move(segment.text));
    return spans;
}

tarvik::InlineMarkdown::Runs TarvikAgentRichText::attributed(std::string_view text)
{
    return tarvik::InlineMarkdown::parse(text);
}

std::string TarvikAgentRichText::plain(std::string_view text)
{
    std::string out;
    for (const auto& segment : segments(text))
        out += segment.kind == Segment::Kind::outline ? segment.text
                                                      : std::string(attributed(segment.text).plainText());
    return out;
}

using namespace tarvik::views;

View TarvikAgentRichText::body(ViewContext& ctx) const
{
    const Color ink = tarvik::themed(ctx, secondary ? TarvikTokens::Colors::textSecondary()
                                                    : TarvikTokens::Colors::textPrimary());
    const Font font = TarvikTokens::Typography::body();
    std::vector<View> children;
    const auto parts = segments(text);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& segment = parts[i];
        View child = segment.kind == Segment::Kind::outline
                         ? Text(segment.text)
                               .font(font.withWeight(Font::Weight::semibold))
                               .foregroundColor(ink)
                               .padding({1, 5, 1, 5})
                               .overlay(
                                   RoundedRectangle(5).stroke(tarvik::themed(ctx, TarvikTokens::Colors::border()), 1))
                         : View(Text::markdown(segment.text).font(font).foregroundColor(ink));
        children.push_back(child.id(static_cast<long long>(i)));
    }
    // Plain prose alone needs no flow around chips: laid out as one text, it is shaped once per
    // width rather than also on one endless line for the flow's ideal size.
    const bool prose = parts.size() == 1 && parts.front().kind != Segment::Kind::outline;
    if (prose && !whole.empty())
        children.front() = Text::markdown(parts.front().text)
                               .font(font)
                               .foregroundColor(ink)
                               .startOf(Text::markdown(whole).font(font).foregroundColor(ink))
                               .id(0LL);
    return (prose ? children.front() : TarvikWrap(4, 4)(std::move(children)))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .textSelection(TextSelectability::enabled)
        .accessibilityLabel(plain(text));
}
