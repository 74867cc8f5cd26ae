/*
 * Splits an agent's text into segments and builds one child view per segment: an outlined chip for
 * a tag, inline markdown for the rest. The children then go through a wrapping flow, except when
 * the whole text is a single prose segment, which is returned as one text. Both paths end in the
 * same width, selection and accessibility settings.
 */
#include "TarvikUI/DesignSystem/AgentRichText.hpp"

#include "TarvikServices/Records/AgentText.hpp"
#include "TarvikUI/DesignSystem/Themed.hpp"
#include "TarvikUI/DesignSystem/Tokens.hpp"
#include "TarvikUI/DesignSystem/Wrap.hpp"
#include "TarvikViews/Shape.hpp"
#include "TarvikViews/Text.hpp"

using Segment = TarvikAgentText::Segment;

tarvik::InlineMarkdown::Runs TarvikAgentRichText::attributed(std::string_view text)
{
    return tarvik::InlineMarkdown::parse(text);
}

using namespace tarvik::views;

View TarvikAgentRichText::body(ViewContext& ctx) const
{
    const Color ink = tarvik::themed(ctx, secondary ? TarvikTokens::Colors::textSecondary()
                                                    : TarvikTokens::Colors::textPrimary());
    const Font font = TarvikTokens::Typography::body();
    std::vector<View> children;
    const auto parts = TarvikAgentText::segments(text);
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
        // The position serves as identity, so segment i keeps its identity from one build to the
        // next while later segments are added.
        children.push_back(child.id(static_cast<long long>(i)));
    }
    // Plain prose alone needs no flow around chips: laid out as one text, it is shaped once per
    // width rather than also on one endless line for the flow's ideal size.
    const bool prose = parts.size() == 1 && parts.front().kind != Segment::Kind::outline;
    // Here the list holds exactly one child, so front() exists. The replacement keeps id 0, so the
    // child's identity is the same whether or not the whole text is known.
    if (prose && !whole.empty())
        children.front() = Text::markdown(parts.front().text)
                               .font(font)
                               .foregroundColor(ink)
                               .startOf(Text::markdown(whole).font(font).foregroundColor(ink))
                               .id(0LL);
    // An empty text gives no segments and so an empty flow; front() is reached for prose only.
    return (prose ? children.front() : TarvikWrap(4, 4)(std::move(children)))
        .frame({.maxWidth = infinity, .alignment = Alignment::leading})
        .textSelection(TextSelectability::enabled)
        .accessibilityLabel(TarvikAgentText::plain(text));
}
